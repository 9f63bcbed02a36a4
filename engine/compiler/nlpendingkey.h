// What pending declarations are kept under, worked out as constant
// expressions, so that a table of declarations can carry its keys and
// registering reads no text.
#pragma once

#include <cstdint>
#include <string_view>

// Letters of either case (and a few other characters) hash alike, without
// a branch per character.
constexpr uint32_t NoltPendingNameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ (static_cast<uint8_t>(c) | 0x20u)) * 1099511628211ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Where a routine header ("function Name(...)", "procedure Type.Name;",
// "operator + (...)") names what it declares: the name from Start to End,
// a member of its type after the dot at Dot (0: a global name), with the
// hashes of the name (or the type) and of the member. An operator's
// symbol starts at Start. Known: the hashes are set (a table row that is
// no routine may set them for its own names).
struct TNoltPendingKey {
  uint32_t Start = 0, Dot = 0, End = 0;
  uint32_t Hash = 0, MemberHash = 0;
  bool Known = false, Operator = false;
};

constexpr TNoltPendingKey NoltRoutineKey(std::string_view header) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  TNoltPendingKey key;
  size_t at = 0;
  while (at < header.size() && space(header[at])) ++at;
  const size_t keyword = at;
  while (at < header.size() && !space(header[at])) ++at;
  if (header.substr(keyword, at - keyword) == "operator") {
    key.Operator = true;
    key.Start = static_cast<uint32_t>(at < header.size() ? at + 1 : at);
    return key;
  }
  while (at < header.size() && space(header[at])) ++at;
  const size_t name = at;
  size_t dot = 0;
  for (; at < header.size() && !space(header[at]) && header[at] != '(' && header[at] != ':' && header[at] != ';'; ++at)
    if (header[at] == '.' && dot == 0) dot = at;
  key.Start = static_cast<uint32_t>(name);
  key.Dot = static_cast<uint32_t>(dot);
  key.End = static_cast<uint32_t>(at);
  key.Hash = NoltPendingNameHash(header.substr(name, (dot != 0 ? dot : at) - name));
  if (dot != 0) key.MemberHash = NoltPendingNameHash(header.substr(dot + 1, at - dot - 1));
  key.Known = true;
  return key;
}
