// The folder lock between processes: a wait for it ends when its holder lets go, and a
// wait given up lets go of the lock it takes later.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "files/folder_lock.h"
#include "temporary_directory.h"

namespace pekemaru::testing {
namespace {

using std::chrono::milliseconds;

// Waits long enough for anything that is not stuck; a test that needs it fails instead
// of hanging.
constexpr milliseconds bound{10000};

// Another process that holds the folder's lock until it is told to let go.
class Holder {
  public:
    Holder() {
        if (::pipe(told_) != 0 || ::pipe(taken_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            FolderLock lock;
            const bool held = lock.tryTake() && lock.exclusive();
            char byte = held ? 'y' : 'n';
            if (::write(taken_[1], &byte, 1) != 1 || ::read(told_[0], &byte, 1) != 1) ::_exit(1);
            lock.release();
            ::_exit(0);
        }
        char byte = 0;
        held_ = pid_ > 0 && ::read(taken_[0], &byte, 1) == 1 && byte == 'y';
    }
    ~Holder() {
        letGo();
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    void letGo() {
        if (told_[1] < 0) return;
        const char byte = 'g';
        [[maybe_unused]] const ssize_t sent = ::write(told_[1], &byte, 1);
        ::close(told_[1]);
        told_[1] = -1;
    }

  private:
    int told_[2] = {-1, -1};
    int taken_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

class FolderLockTest : public InTemporaryDirectory {};

TEST_F(FolderLockTest, AWaitEndsWhenTheHolderLetsGo) {
    Holder holder;
    ASSERT_TRUE(holder.held());
    FolderLock lock;
    EXPECT_FALSE(lock.tryTake());
    EXPECT_FALSE(lock.take(milliseconds(1)));  // the wait goes on in the background
    holder.letGo();
    ASSERT_TRUE(lock.take(bound));
    EXPECT_TRUE(lock.exclusive());
}

// A game that stops waiting (a break, a closed window) must not keep the lock that its
// wait obtains afterwards: the next one to ask gets it.
TEST_F(FolderLockTest, AWaitGivenUpLetsGoOfTheLockItTakesLater) {
    Holder holder;
    ASSERT_TRUE(holder.held());
    {
        FolderLock abandoned;
        EXPECT_FALSE(abandoned.take(milliseconds(1)));
    }
    holder.letGo();
    FolderLock next;
    ASSERT_TRUE(next.take(bound));
    EXPECT_TRUE(next.exclusive());
}

}  // namespace
}  // namespace pekemaru::testing
