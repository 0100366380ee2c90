/*
 * Runs test bodies in forked processes, hands back their exit statuses as results, and lets such
 * processes meet at a barrier in shared memory. startChild forks and resultOf reaps: runInChild
 * does both in one go, while runChildren starts all its children before waiting for the first, so
 * that they can overlap. A Barrier has to be built before the fork, because the children reach it
 * through the inherited mapping.
 */
#include "child_process.h"

#include <grp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace pekemaru::testing {

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;

pid_t startChild(const std::function<int()>& body, bool unprivileged) {
    const pid_t child = fork();
    if (child != 0) return child;
    // Stays 125 when the change of user fails and becomes 124 when the body throws, so a body
    // should not return these itself.
    int result = 125;
    // The order matters: once setuid has given up root, the groups could no longer be changed.
    if (!unprivileged || geteuid() != 0 ||
        (setgroups(0, nullptr) == 0 && setgid(nobodyGroup) == 0 && setuid(nobodyUser) == 0)) {
        try {
            result = body();
        } catch (...) {
            result = 124;
        }
    }
    // _exit skips the parent's atexit handlers and does not flush its copied stdio buffers a
    // second time.
    _exit(result);
}

int resultOf(pid_t child) {
    int status = 0;
    // Only the low 8 bits survive an exit: a body that returns 256 reads as 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int runInChild(const std::function<int()>& body, bool unprivileged) {
    if (unprivileged && geteuid() == 0) giveFolderToNobody();
    return resultOf(startChild(body, unprivileged));
}

void giveFolderToNobody() {
    if (geteuid() != 0) return;
    if (chown(".", nobodyUser, nobodyGroup) != 0) throw std::runtime_error("chown failed");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
        if (lchown(entry.path().c_str(), nobodyUser, nobodyGroup) != 0) {
            throw std::runtime_error("chown failed");
        }
    }
}

std::vector<int> runChildren(int count, const std::function<int(int)>& body) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i)
        children.push_back(startChild([&body, i] { return body(i); }, false));
    std::vector<int> results;
    for (pid_t child : children)
        results.push_back(resultOf(child));
    return results;
}

struct Barrier::Shared {
    pthread_mutex_t mutex;
    pthread_cond_t arrived;
    int waiting;
    int count;
    int round;
};

Barrier::Barrier(int count) {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("mmap failed");
    shared_ = static_cast<Shared*>(memory);
    pthread_mutexattr_t mutexShared;
    pthread_mutexattr_init(&mutexShared);
    pthread_mutexattr_setpshared(&mutexShared, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(&shared_->mutex, &mutexShared);
    pthread_condattr_t condShared;
    pthread_condattr_init(&condShared);
    pthread_condattr_setpshared(&condShared, PTHREAD_PROCESS_SHARED);
    pthread_cond_init(&shared_->arrived, &condShared);
    shared_->waiting = 0;
    shared_->count = count;
    shared_->round = 0;
}

Barrier::~Barrier() {
    munmap(shared_, sizeof(Shared));
}

void Barrier::arriveAndWait() {
    pthread_mutex_lock(&shared_->mutex);
    // The last to arrive opens the next round. With a count of 2, the first sleeps in round 0; the
    // second resets `waiting` to 0, makes the round 1 and wakes it.
    if (++shared_->waiting >= shared_->count) {
        shared_->waiting = 0;
        ++shared_->round;
        pthread_cond_broadcast(&shared_->arrived);
    } else {
        // A process that failed on the way never arrives: the others go on after a while,
        // so that a failing test ends.
        timespec giveUp{};
        clock_gettime(CLOCK_REALTIME, &giveUp);
        giveUp.tv_sec += 30;
        const int round = shared_->round;
        // Comparing rounds, not `waiting`, withstands spurious wakeups and a next round that has
        // already begun to fill.
        while (shared_->round == round) {
            if (pthread_cond_timedwait(&shared_->arrived, &shared_->mutex, &giveUp) != 0) break;
        }
    }
    pthread_mutex_unlock(&shared_->mutex);
}

}  // namespace pekemaru::testing
