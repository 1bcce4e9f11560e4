// A read-only IStream over the engine's ReadableFile: the codecs read the very file the survey
// opened, never the path again.
#include "file_stream.h"

#include <atomic>
#include <cstring>

namespace varnowel {

namespace {

class FileStream final : public IStream {
 public:
  explicit FileStream(ReadableFile& file) : file_(file) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* bytes, ULONG count, ULONG* read) override {
    if (bytes == nullptr) return STG_E_INVALIDPOINTER;
    // Others may have moved the file's own position (the survey read its headers).
    const std::size_t got =
        file_.Seek(position_) ? file_.Read(static_cast<std::uint8_t*>(bytes), count) : 0;
    position_ += got;
    if (read != nullptr) *read = ULONG(got);
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* moved) override {
    std::int64_t from = 0;
    switch (origin) {
      case STREAM_SEEK_SET: break;
      case STREAM_SEEK_CUR: from = std::int64_t(position_); break;
      case STREAM_SEEK_END: from = std::int64_t(file_.Length()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const std::int64_t to = from + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    position_ = std::uint64_t(to);
    if (moved != nullptr) moved->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);  // no name, whatever the flags ask
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = file_.Length();
    stat->grfMode = STGM_READ;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
    if (copy != nullptr) *copy = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~FileStream() = default;

  ReadableFile& file_;
  std::uint64_t position_ = 0;
  std::atomic<ULONG> references_{1};
};

}  // namespace

Microsoft::WRL::ComPtr<IStream> StreamOver(ReadableFile& file) {
  Microsoft::WRL::ComPtr<IStream> stream;
  stream.Attach(new FileStream(file));
  return stream;
}

}  // namespace varnowel
