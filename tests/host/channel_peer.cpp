// The script end of a channel in a process of its own, as the IDE starts it:
//   host_channel_peer CHANNEL_ID FD...
// Fails with exit code 3 when any FD (the IDE's own pipe ends) is open here,
// then plays a short script's exchanges and exits 0 when the IDE's process id
// came back right.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/scriptcommunication.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; i++)
    if (::fcntl(std::atoi(argv[i]), F_GETFD) != -1) return 3;

  TTavikScriptCommunication channel(argv[1]);
  TScriptSource source = channel.GetScript();
  channel.SetTitle(source.Name + "!");
  channel.ScriptError("Boom", 3, 5, source.Name);
  channel.ScriptStateChanged(7);

  TTavikImage image(2, 3);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 2; x++) image.Data()[y * 2 + x] = TColorBGRA{uint8_t(x), uint8_t(y), 9, 255};
  channel.DebugImageDraw(&image, true, false);
  channel.DebugMatrixDraw({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, 2, false, true);
  channel.ShowTrayNotification("T", std::to_string(channel.GetTargetWindow()), 3000);
  return channel.GetPID() == ::getppid() ? 0 : 4;
}
