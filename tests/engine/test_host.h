// A host for the engine tests: the real platform underneath, with hooks into the output of a
// run, and messages kept for inspection.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native_platform.h"
#include "varnowel/host.h"

namespace varnowel::test {

class TestHost final : public Host, public Platform {
 public:
  // When set, stands in for the process's current directory.
  std::optional<std::string> currentDirectory;
  // When true, putting the finished file over the target fails as a busy target would.
  bool refuseReplace = false;
  // Set when a run tried to replace a device or folder instead of writing it in place.
  bool replacedSpecialFile = false;
  std::vector<Message> messages;
  // How often a run began an output file beside its target, and made a scratch file for a
  // photo's rows.
  int temporaryFilesCreated = 0;
  int scratchFilesCreated = 0;
  // When set, is done as a run begins its output file: after all its checks, before any row
  // is read. Lets a test change a layer at that moment.
  std::function<void()> beforeOutput;
  // When set, is told of each call a run makes of its output file ("reserve", "write",
  // "start writing out", "flush", "put in place"), before the call is made. Lets a test follow
  // their order, or stop the run at one of them.
  std::function<void(std::string_view call)> onOutputCall;
  // When set, stands for the processors the process may use.
  std::optional<unsigned> processors;

  Platform& platform() override { return *this; }
  void ShowMessage(const Message& message) override { messages.push_back(message); }

  std::optional<std::string> CurrentDirectory() override {
    return currentDirectory ? currentDirectory : platform_.CurrentDirectory();
  }
  std::string PathIn(const std::string& folder, const std::string& name) override {
    return platform_.PathIn(folder, name);
  }
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    return platform_.OpenForReading(path);
  }
  std::unique_ptr<WritableFile> CreateOutput(const std::string& target) override {
    std::unique_ptr<WritableFile> file = platform_.CreateOutput(target);
    if (file && !file->InPlace()) ++temporaryFilesCreated;
    if (beforeOutput) beforeOutput();
    if (!file) return nullptr;
    return std::make_unique<Output>(*this, std::move(file), target);
  }
  std::unique_ptr<PhotoDecoder> OpenPhoto(PhotoFormat format, ReadableFile& file) override {
    return platform_.OpenPhoto(format, file);
  }
  std::unique_ptr<ScratchFile> CreateScratchFile() override {
    ++scratchFilesCreated;
    return platform_.CreateScratchFile();
  }
  unsigned UsableProcessors() override {
    return processors ? *processors : platform_.UsableProcessors();
  }

 private:
  // The platform's output, kept from replacing what it must not.
  class Output final : public WritableFile {
   public:
    Output(TestHost& host, std::unique_ptr<WritableFile> file, std::string target)
        : host_(host), file_(std::move(file)), target_(std::move(target)) {}
    void Reserve(std::uint64_t bytes) override {
      Tell("reserve");
      file_->Reserve(bytes);
    }
    bool Write(const std::uint8_t* bytes, std::size_t count) override {
      Tell("write");
      return file_->Write(bytes, count);
    }
    bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override {
      Tell("write");
      return file_->WriteAt(offset, bytes, count);
    }
    void StartWritingOut() override {
      Tell("start writing out");
      file_->StartWritingOut();
    }
    bool InPlace() const override { return file_->InPlace(); }
    Fault Flush() override {
      Tell("flush");
      return file_->Flush();
    }
    // Never lets a run move a file over a device: the tests run as root, and a faulty engine
    // would otherwise turn /dev/null into a regular file for the whole machine.
    Fault PutInPlace() override {
      Tell("put in place");
      struct stat info;
      if (!file_->InPlace() && stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        host_.replacedSpecialFile = true;
        return Fault::OutputOpenFailed;
      }
      if (host_.refuseReplace && !file_->InPlace()) return Fault::OutputOpenFailed;
      return file_->PutInPlace();
    }

   private:
    void Tell(std::string_view call) {
      if (host_.onOutputCall) host_.onOutputCall(call);
    }

    TestHost& host_;
    std::unique_ptr<WritableFile> file_;
    std::string target_;
  };

  NativePlatform platform_;
};

}  // namespace varnowel::test
