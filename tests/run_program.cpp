/*
 * Starts a built program as a child process, waits for it to end and returns its exit code, both
 * outputs and, on request, the files in its folder. The child writes straight into two temporary
 * files, which are read back after the wait, so a large output cannot block it the way a full pipe
 * would. A failure before the exit status is known leaves exitCode at kNotStarted and puts the
 * reason in `errors`.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace testrun {

namespace fs = std::filesystem;

namespace {

// A nameless file, gone once closed, that takes one of the program's outputs.
using OutputFile = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

OutputFile NewOutputFile()
{
    OutputFile file(std::tmpfile(), std::fclose);
    // Only the copy made for the program as its output is left open in it.
    if (file)
        fcntl(fileno(file.get()), F_SETFD, FD_CLOEXEC);
    return file;
}

std::string ReadBack(std::FILE *file)
{
    std::string text;
    // The program wrote through a copy of this descriptor, and copies share one file offset, so it
    // stands behind the last byte written until it is rewound.
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    return text;
}

} // namespace

ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const fs::path &folder, bool readFolder)
{
    ProgramRun run;
    // The program starts in `folder`, where a relative path would mean another file.
    const std::string path = fs::absolute(program).string();
    const OutputFile output = NewOutputFile();
    const OutputFile errors = NewOutputFile();
    if (!output || !errors) {
        run.errors = std::string("no temporary file for the outputs: ") + std::strerror(errno);
        return run;
    }

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves close-on-exec off on the copy, so 1 and 2 stay open in the program while the
    // descriptors they came from are closed.
    posix_spawn_file_actions_adddup2(&actions, fileno(output.get()), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), 2);
    pid_t child = 0;
    const int failed = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so the reason is taken from
    // `failed`.
    if (failed != 0) {
        run.errors =
            "can't run '" + path + "' in '" + folder.string() + "': " + std::strerror(failed);
        return run;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        run.errors = std::string("lost the program's exit status: ") + std::strerror(errno);
        return run;
    }

    // Exit statuses are 0 to 255, so a negated signal number cannot be taken for one: signal 11
    // gives -11.
    run.exitCode = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    run.output = ReadBack(output.get());
    run.errors = ReadBack(errors.get());
    if (readFolder)
        run.files = ReadFolder(folder);
    return run;
}

Files ReadFolder(const fs::path &folder)
{
    Files files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), folder).generic_string()] = bytes.str();
        }
    return files;
}

} // namespace testrun
