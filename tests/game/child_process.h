#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pekemaru::testing {

// Runs `body` in a child process in the same working directory and gives its result: the
// value `body` returned, or -1 when the child did not end normally. With `unprivileged`
// the child first becomes the user nobody (a test run as root would ignore file modes)
// and the working directory becomes nobody's. The child never returns to the test.
int runInChild(const std::function<int()>& body, bool unprivileged = false);

// Gives the working directory and everything in it to the user nobody.
void giveFolderToNobody();

// Starts children that each run `body` with their number (0 to count - 1) and waits for
// all; gives the results in that order.
std::vector<int> runChildren(int count, const std::function<int(int)>& body);

// A meeting point of processes: every one that arrives waits until `count` have arrived
// (or, when some never come, until it gives up after half a minute).
class Barrier {
  public:
    explicit Barrier(int count);
    ~Barrier();
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;
    void arriveAndWait();

  private:
    struct Shared;
    Shared* shared_;
};

}  // namespace pekemaru::testing
