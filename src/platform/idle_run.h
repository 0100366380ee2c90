#pragma once

namespace pekemaru::platform {

// The program's idle batches in a row (Platform::idle with waitingForKey) with nothing
// else asked of the platform in between. Each backend keeps one: anything the program
// does besides polling (drawing, presenting, a wait, a sound, an event taken) ends the run;
// once it is long enough the program is taken to sit in a polling loop, and the backend
// blocks instead of letting it spin.
class IdleRun {
  public:
    // Batches of statements (RunControl's, of 64 each) before the backend blocks: a
    // screen that has just been drawn is presented and settles first.
    static constexpr int batchesBeforeBlock = 4;

    // One idle batch; whether the backend is to block now.
    bool batch(bool waitingForKey) {
        if (!waitingForKey) {
            batches_ = 0;
            return false;
        }
        if (batches_ < batchesBeforeBlock) ++batches_;
        return batches_ == batchesBeforeBlock;
    }
    void end() { batches_ = 0; }
    bool blocking() const { return batches_ == batchesBeforeBlock; }

  private:
    int batches_ = 0;
};

}  // namespace pekemaru::platform
