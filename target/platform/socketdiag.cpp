/*
 * Finds how many bytes a process has left unread on its connections to given local sockets, by
 * joining two views of the kernel. SocketsOf reads the process's socket inodes from /proc, and
 * UnixSockets asks the kernel over netlink for the stream sockets with their peers and queues.
 * UnreadBytesFrom goes from each inode to its socket, from there to the peer's inode, and compares
 * the peer's name. The two views are taken one after the other, so a socket opened or closed in
 * between is in one of them only and is skipped.
 */
#include "target/platform/socketdiag.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

struct TUnixSocket {
  std::string Name;  // bound name; empty for an unnamed one
  uint32_t Peer = 0;
  uint32_t Unread = 0;
};

// The socket inodes among the process's descriptors; none when they cannot
// be read.
std::optional<std::unordered_set<uint32_t>> SocketsOf(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::unordered_set<uint32_t> sockets;
  // The entries "." and ".." come along too; they are no symbolic links, so readlink fails on them
  // and they are skipped, as is a descriptor closed meanwhile.
  while (const dirent* entry = ::readdir(d)) {
    char target[64];
    const std::string link = dir + "/" + entry->d_name;
    // readlink writes no terminating NUL, hence the byte kept back for it.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    unsigned long inode = 0;
    // A socket's link reads like "socket:[48213]", which yields 48213; files, pipes and other
    // descriptors do not match.
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) sockets.insert(static_cast<uint32_t>(inode));
  }
  ::closedir(d);
  return sockets;
}

// Every local stream socket of the machine's network namespace, by inode,
// with its name, its peer and the bytes in its receive queue; none without
// socket diagnostics.
std::optional<std::unordered_map<uint32_t, TUnixSocket>> UnixSockets() {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr Header;
    unix_diag_req Request;
  } ask{};
  ask.Header.nlmsg_len = sizeof ask;
  ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.Request.sdiag_family = AF_UNIX;
  ask.Request.sdiag_protocol = 0;
  // One bit for each connection state, all set, so that no state is filtered out by the kernel.
  ask.Request.udiag_states = ~0u;
  ask.Request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != sizeof ask) {
    ::close(fd);
    return std::nullopt;
  }
  std::unordered_map<uint32_t, TUnixSocket> sockets;
  alignas(nlmsghdr) char buffer[32768];
  bool done = false, failed = false;
  // The kernel spreads the dump over several datagrams, each with several messages; only
  // NLMSG_DONE tells that it is complete.
  while (!done && !failed) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      failed = true;
      break;
    }
    auto left = static_cast<unsigned>(got);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      if (h->nlmsg_type == NLMSG_ERROR) {
        failed = true;
        break;
      }
      const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
      if (message->udiag_type != SOCK_STREAM) continue;
      TUnixSocket& socket = sockets[message->udiag_ino];
      auto attributesLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *message));
      for (auto* a = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1); RTA_OK(a, attributesLeft);
           a = RTA_NEXT(a, attributesLeft)) {
        const char* data = static_cast<const char*>(RTA_DATA(a));
        const size_t length = RTA_PAYLOAD(a);
        if (a->rta_type == UNIX_DIAG_NAME) {
          // Taken by length and not as a C string: an abstract name begins with a NUL.
          socket.Name.assign(data, length);
        } else if (a->rta_type == UNIX_DIAG_PEER && length >= sizeof(uint32_t)) {
          std::memcpy(&socket.Peer, data, sizeof(uint32_t));
        } else if (a->rta_type == UNIX_DIAG_RQLEN && length >= sizeof(unix_diag_rqlen)) {
          unix_diag_rqlen queue;
          std::memcpy(&queue, data, sizeof queue);
          socket.Unread = queue.udiag_rqueue;
        }
      }
    }
  }
  ::close(fd);
  // A dump that broke off is dropped whole, since a peer absent from it would look like no
  // connection.
  if (failed) return std::nullopt;
  return sockets;
}

}  // namespace

std::optional<size_t> UnreadBytesFrom(pid_t pid, const std::vector<std::string>& peers) {
  const std::optional<std::unordered_set<uint32_t>> own = SocketsOf(pid);
  if (!own || own->empty()) return std::nullopt;
  const std::optional<std::unordered_map<uint32_t, TUnixSocket>> sockets = UnixSockets();
  if (!sockets) return std::nullopt;
  std::optional<size_t> unread;
  for (const uint32_t inode : *own) {
    const auto socket = sockets->find(inode);
    if (socket == sockets->end()) continue;
    const auto other = sockets->find(socket->second.Peer);
    if (other == sockets->end() || std::find(peers.begin(), peers.end(), other->second.Name) == peers.end()) continue;
    // The first match turns none into a number: one matching connection with an empty queue gives
    // 0, while no matching connection stays none. Queues of 0 and 32 bytes give 32.
    unread = unread.value_or(0) + socket->second.Unread;
  }
  return unread;
}
