/*
 * Keeps the logs as a chain: a new log becomes the current one and its destructor brings back the
 * previous, so logs must end in reverse order.
 */
#include "common/inputlog.h"

#include <algorithm>

namespace {

InputLog *g_currentLog = nullptr;

} // namespace

InputLog::InputLog() : previous(g_currentLog)
{
    g_currentLog = this;
}

InputLog::~InputLog()
{
    g_currentLog = previous;
}

const std::vector<std::string> &InputLog::Files() const
{
    return files;
}

void InputLog::Record(const char *fileName)
{
    if (!g_currentLog)
        return;
    std::vector<std::string> &files = g_currentLog->files;
    if (std::find(files.begin(), files.end(), fileName) == files.end())
        files.emplace_back(fileName);
}
