#pragma once
// Makes every write that would take a file past a few bytes fail while it
// lives, for root as for anyone: the one dependable way to see a disk refuse
// a write. The signal that the system sends with the refusal is ignored
// meanwhile, so the write only reports its failure.

#include <csignal>

#include <sys/resource.h>

namespace testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes = 2) {
        ::getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = m_Saved;
        tight.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_PreviousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_Saved{};
    void (*m_PreviousHandler)(int) = nullptr;
};

} // namespace testing_support
