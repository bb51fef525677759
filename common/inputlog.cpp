#include "common/inputlog.h"

#include <algorithm>

namespace {

cInputLog *g_currentLog = nullptr;

} // namespace

cInputLog::cInputLog() : previous(g_currentLog)
{
    g_currentLog = this;
}

cInputLog::~cInputLog()
{
    g_currentLog = previous;
}

const std::vector<std::string> &cInputLog::Files() const
{
    return files;
}

void cInputLog::Record(const char *fileName)
{
    if (!g_currentLog)
        return;
    std::vector<std::string> &files = g_currentLog->files;
    if (std::find(files.begin(), files.end(), fileName) == files.end())
        files.emplace_back(fileName);
}
