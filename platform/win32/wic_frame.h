// The first frame of a photo as the Windows Imaging Component decodes it.
#pragma once

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

#include "varnowel/platform.h"
#include "wic_pixels.h"

namespace varnowel {

class WicFrame {
 public:
  // Decodes `file` as a picture of `container` up to its first frame, on the calling thread,
  // which must be in a COM apartment. S_OK; E_OUTOFMEMORY where the codec could not have the
  // memory for the picture; WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT for a format not in
  // wic_pixels.h; another failure where the codec found the file damaged.
  HRESULT Open(ReadableFile& file, const GUID& container);

  // Once open: the frame's size, its pixel format and, for an indexed format, its colours.
  Geometry size() const { return size_; }
  const NativeFormat& format() const { return *format_; }
  const std::vector<WICColor>& palette() const { return palette_; }

  // Frame row `y` (from the top) as the frame stores it, or nullptr when the codec fails.
  const std::uint8_t* Row(std::uint32_t y);

  // Releases every object of the codec, and the memory it holds.
  void Close();

 private:
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame_;
  Geometry size_;
  const NativeFormat* format_ = nullptr;
  std::vector<WICColor> palette_;
  std::vector<std::uint8_t> row_;
};

}  // namespace varnowel
