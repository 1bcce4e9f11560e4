// Runs a program as a child process in a folder, its output caught.
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bmp_fixture.h"

namespace varnowel::test {

namespace {

std::filesystem::path OutPath(const std::filesystem::path& captureFolder) {
  return captureFolder / "stdout";
}
std::filesystem::path ErrPath(const std::filesystem::path& captureFolder) {
  return captureFolder / "stderr";
}

}  // namespace

pid_t StartProgram(std::vector<std::string> command, const std::filesystem::path& folder,
                   const std::filesystem::path& captureFolder, const StartOptions& options) {
  const std::filesystem::path outPath = OutPath(captureFolder);
  const std::filesystem::path errPath = ErrPath(captureFolder);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  // What a terminal shows is not caught: no file of an earlier run may stand for it.
  if (options.errorTerminal >= 0) std::filesystem::remove(errPath);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = options.errorTerminal >= 0
                        ? options.errorTerminal
                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(kCannotPrepare);
    for (const int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
    if (options.user != kSameUser && (setgid(options.user) != 0 || setuid(options.user) != 0))
      _exit(kCannotSwitchUser);
    alarm(options.timeLimitSeconds);
    execvp(argv[0], argv.data());
    _exit(kCannotStart);
  }
  if (child < 0) ADD_FAILURE() << "cannot start " << command.front();
  return child;
}

RunResult WaitForProgram(pid_t child, const std::filesystem::path& captureFolder) {
  RunResult result;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot wait for process " << child;
    return result;
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadText(OutPath(captureFolder));
  const std::filesystem::path errPath = ErrPath(captureFolder);
  if (std::filesystem::exists(errPath)) result.err = ReadText(errPath);
  return result;
}

RunResult RunProgram(std::vector<std::string> command, const std::filesystem::path& folder,
                     const std::filesystem::path& captureFolder, uid_t user,
                     unsigned timeLimitSeconds) {
  const pid_t child = StartProgram(std::move(command), folder, captureFolder,
                                   {.user = user, .timeLimitSeconds = timeLimitSeconds});
  return WaitForProgram(child, captureFolder);
}

}  // namespace varnowel::test
