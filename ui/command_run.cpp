// A compose or preview run on a thread of its own, beside the dialog.
#include "command_run.h"

#include <new>

#include "dialog_events.h"
#include "native_platform.h"

namespace {

// The engine's host on the run's thread: its message is kept, to be shown on the dialog's
// thread, where the dialog's boxes belong.
class KeptMessageHost final : public varnowel::Host {
 public:
  explicit KeptMessageHost(std::optional<varnowel::Message>& kept) : kept_(kept) {}
  varnowel::Platform& platform() override { return platform_; }
  void ShowMessage(const varnowel::Message& message) override { kept_ = message; }

 private:
  varnowel::NativePlatform platform_;
  std::optional<varnowel::Message>& kept_;
};

}  // namespace

CommandRun::CommandRun(HWND dialog, RunOrder order) : dialog_(dialog), order_(std::move(order)) {
  thread_ = CreateThread(nullptr, 0, Work, this, 0, nullptr);
  // Without a thread of its own the run takes the dialog's, which then waits for it.
  if (thread_ == nullptr) Work(this);
}

CommandRun::~CommandRun() {
  if (thread_ == nullptr) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool CommandRun::WaitEnded(DWORD milliseconds) const {
  return thread_ == nullptr || WaitForSingleObject(thread_, milliseconds) == WAIT_OBJECT_0;
}

int CommandRun::Progress() const {
  const std::uint64_t rows = rows_;
  return rows == 0 ? 0 : int(rowsDone_ * kProgressSteps / rows);
}

DWORD WINAPI CommandRun::Work(void* run) {
  auto& self = *static_cast<CommandRun*>(run);
  self.Compose();
  // The last step: the dialog may end the run as soon as it has this.
  PostMessageA(self.dialog_, kRunEnded, 0, 0);
  return 0;
}

void CommandRun::Compose() {
  KeptMessageHost host(outcome_.message);
  varnowel::RunControl control;
  control.stop = &stop_;
  control.progress = [this](std::uint64_t rowsDone, std::uint64_t rows) {
    rows_ = rows;
    rowsDone_ = rowsDone;
  };
  outcome_.status = varnowel::RunComposition(order_.size.width, order_.size.height, order_.job,
                                             order_.survey, order_.target, host, control);
  if (!order_.fitInto) return;
  const std::string& file = order_.target.previewPath;
  if (outcome_.status.ok()) {
    // What FitPicture does, with the run's stop: the result is the picture of itself alone.
    const varnowel::LayerSource result{file};
    try {
      varnowel::PreviewComposer(*order_.fitInto, host.platform())
          .ComposeFull({&result, 1}, outcome_.picture, stop_);
    } catch (const std::bad_alloc&) {
      outcome_.picture = {};  // shown as a file that cannot be read back: an empty control
    }
    if (stop_) outcome_.status = {varnowel::Fault::Stopped, {}};
  }
  DeleteFileA(file.c_str());
}
