// The first frame of a photo through the Windows Imaging Component, read a row at a time.
#include "wic_frame.h"

#include <limits>

#include "file_stream.h"

namespace varnowel {

using Microsoft::WRL::ComPtr;

namespace {

// The frame's colours, for an indexed format.
HRESULT ReadPalette(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame,
                    std::vector<WICColor>& colours) {
  ComPtr<IWICPalette> palette;
  UINT count = 0;
  HRESULT result = factory.CreatePalette(&palette);
  if (SUCCEEDED(result)) result = frame.CopyPalette(palette.Get());
  if (SUCCEEDED(result)) result = palette->GetColorCount(&count);
  if (FAILED(result)) return result;
  colours.resize(count);
  result = palette->GetColors(count, colours.data(), &count);
  colours.resize(count);
  return result;
}

}  // namespace

HRESULT WicFrame::Open(ReadableFile& file, const GUID& container) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory));
  if (FAILED(result)) return result;
  // A decoder may outlive the thread that opened it (a run stopped in the middle of a picture
  // leaves it to whoever holds the layer), and leaving that thread's apartment may unload the
  // codecs' DLL under it: the DLL stays for the process's life.
  HMODULE codecs = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"windowscodecs.dll", &codecs);

  ComPtr<IWICBitmapDecoder> decoder;
  result = factory->CreateDecoder(container, nullptr, &decoder);
  // Wine's decoders decode the whole picture here.
  if (SUCCEEDED(result))
    result = decoder->Initialize(StreamOver(file).Get(), WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame_);
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  if (SUCCEEDED(result)) result = frame_->GetSize(&width, &height);
  if (SUCCEEDED(result)) result = frame_->GetPixelFormat(&format);
  if (FAILED(result)) {
    Close();
    return result;
  }
  format_ = NativeFormatOf(format);
  if (format_ == nullptr || width > UINT(std::numeric_limits<std::int32_t>::max()) ||
      height > UINT(std::numeric_limits<std::int32_t>::max())) {
    Close();
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  }
  size_ = {std::int32_t(width), std::int32_t(height)};
  const std::uint64_t stride = (std::uint64_t(width) * format_->bitsPerPixel + 7) / 8;
  if (stride > std::numeric_limits<UINT>::max()) {
    Close();
    return E_OUTOFMEMORY;
  }
  if (format_->indexed) result = ReadPalette(*factory.Get(), *frame_.Get(), palette_);
  if (FAILED(result)) {
    Close();
    return result;
  }
  row_.resize(std::size_t(stride));
  return S_OK;
}

const std::uint8_t* WicFrame::Row(std::uint32_t y) {
  const WICRect rect{0, INT(y), size_.width, 1};
  if (FAILED(frame_->CopyPixels(&rect, UINT(row_.size()), UINT(row_.size()), row_.data())))
    return nullptr;
  return row_.data();
}

void WicFrame::Close() {
  frame_.Reset();
  palette_ = {};
  row_ = {};
}

}  // namespace varnowel
