#include "target/platform/xcapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <mutex>

#include "target/platform/x11libraries.h"

void ConvertXImageToBGRA(const XImage* image, int32_t width, int32_t height, uint8_t* dest) {
  const bool directBGRA = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                          image->blue_mask == 0xFF;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (directBGRA) {
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(dest + y * rowBytes, image->data + static_cast<size_t>(y) * image->bytes_per_line,
                  rowBytes);
    return;
  }
  // Other visuals: scale each channel by its mask to 8 bits, rounded.
  struct TChannel {
    unsigned long Mask;
    int Shift = 0;
    unsigned long Max = 1;
  };
  TChannel channels[3] = {{image->blue_mask}, {image->green_mask}, {image->red_mask}};
  for (TChannel& c : channels) {
    if (!c.Mask) continue;
    while (!((c.Mask >> c.Shift) & 1)) ++c.Shift;
    c.Max = c.Mask >> c.Shift;
  }
  XImage* img = const_cast<XImage*>(image);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = dest + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const unsigned long pixel = XGetPixel(img, x, y);
      for (int i = 0; i < 3; ++i) {
        const TChannel& c = channels[i];
        out[i] = c.Mask ? static_cast<uint8_t>((((pixel & c.Mask) >> c.Shift) * 255 + c.Max / 2) / c.Max) : 0;
      }
      out[3] = 0;
    }
  }
}

namespace {

bool CaptureGetImage(const TTavikXLib& lib, Window window, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint8_t* dest) {
  XImage* image = lib.GetImage(window, x, y, width, height);
  if (!image) return false;
  ConvertXImageToBGRA(image, width, height, dest);
  TTavikXLib::DestroyImage(image);
  return true;
}

// One shared segment for the process, grown on demand and kept attached:
// creating and attaching a segment per capture would cost more than the copy.
class TShmSegment {
public:
  ~TShmSegment() { Release(nullptr); }

  // Nullptr when MIT-SHM cannot be used from this client (remote display,
  // server refuses the attach); the caller then falls back.
  bool Usable(const TTavikXLib& lib) const { return lib.HasShm && !Unusable; }

  XImage* ImageFor(const TTavikXLib& lib, const XWindowAttributes& attr, int32_t width,
                   int32_t height) {
    XShmSegmentInfo probe{};
    XImage* image = XextLibrary().XShmCreateImage(lib.Connection, attr.visual, attr.depth, ZPixmap, nullptr,
                                    &probe, width, height);
    if (!image) return nullptr;
    const size_t needed = static_cast<size_t>(image->bytes_per_line) * height;
    if (needed > Capacity && !Grow(lib, needed)) {
      XDestroyImage(image);
      return nullptr;
    }
    image->data = Info.shmaddr;
    image->obdata = reinterpret_cast<char*>(&Info);
    return image;
  }

  std::mutex Lock;

private:
  bool Grow(const TTavikXLib& lib, size_t needed) {
    Release(lib.Connection);
    const size_t size = needed + needed / 4;  // room for a slightly larger next capture
    Info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (Info.shmid < 0) return MarkUnusable();
    Info.shmaddr = static_cast<char*>(shmat(Info.shmid, nullptr, 0));
    if (Info.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(Info.shmid, IPC_RMID, nullptr);
      Info.shmaddr = nullptr;
      return MarkUnusable();
    }
    Info.readOnly = False;
    TXErrorTrap trap;
    const bool attached =
        XextLibrary().XShmAttach(lib.Connection, &Info) && (lib.Sync(false), trap.Count() == 0);
    // Marked for removal now, so the segment goes away with the last detach
    // even if the process ends abruptly.
    shmctl(Info.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(Info.shmaddr);
      Info.shmaddr = nullptr;
      return MarkUnusable();
    }
    Attached = lib.Connection;
    Capacity = size;
    return true;
  }

  void Release(Display* display) {
    if (Attached && display) {
      XextLibrary().XShmDetach(Attached, &Info);
      X11Library().XSync(Attached, False);
    }
    if (Info.shmaddr) shmdt(Info.shmaddr);
    Info = {};
    Attached = nullptr;
    Capacity = 0;
  }

  bool MarkUnusable() {
    Unusable = true;
    return false;
  }

  XShmSegmentInfo Info{};
  Display* Attached = nullptr;
  size_t Capacity = 0;
  bool Unusable = false;
};

TShmSegment& SharedSegment() {
  static TShmSegment* segment = new TShmSegment;  // lives as long as the display
  return *segment;
}

}  // namespace

bool XCaptureBGRA(const TTavikXLib& Lib, Window Window, int32_t X, int32_t Y, int32_t Width,
                  int32_t Height, uint8_t* Dest, ECaptureMethod Method) {
  if (Width <= 0 || Height <= 0) return false;
  if (Method != ECaptureMethod::GET_IMAGE) {
    TShmSegment& segment = SharedSegment();
    std::lock_guard guard(segment.Lock);
    if (segment.Usable(Lib)) {
      // The shared image must match the window's visual and depth.
      XWindowAttributes attr;
      if (!Lib.GetWindowAttributes(Window, &attr)) return false;
      XImage* image = segment.ImageFor(Lib, attr, Width, Height);
      if (!image) return CaptureGetImage(Lib, Window, X, Y, Width, Height, Dest);
      const bool ok = XextLibrary().XShmGetImage(Lib.Connection, Window, image, X, Y, AllPlanes);
      if (ok) ConvertXImageToBGRA(image, Width, Height, Dest);
      image->data = nullptr;  // the segment's memory, not the image's
      XDestroyImage(image);
      return ok;
    }
  }
  return CaptureGetImage(Lib, Window, X, Y, Width, Height, Dest);
}
