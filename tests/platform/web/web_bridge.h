#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_harness.h"
#include "platform/headless/backend.h"
#include "platform/web/backend.h"
#include "support/web_screen.h"

namespace pekemaru::testing {

// A game on the web backend in this process, with the page played by the test: the
// backend's end of a socket pair goes to the game, the other end is the page. What the
// game sends is drawn on a headless backend (`page`), so that the game harness's
// players and screens work on what the page shows, and kept as cells (`screen`). The
// clock is the headless page's virtual one; whenever the game would block, the page
// reads what was sent, its script (a Player) acts, and the events it pushed are sent
// as the page would send them. When the script is done the page closes its end. The
// bridge also stands for the server: what the game tells the server is kept apart.
class WebBridge {
  public:
    WebBridge();
    ~WebBridge();

    platform::HeadlessPlatform page;
    WebScreen screen;
    // From the first resend on: the screen built only from the resend and what came
    // after it.
    std::unique_ptr<WebScreen> sinceResend;
    // The game -> server messages (its progress), which a page never sees.
    std::vector<std::string> progress;

    platform::WebPlatform& game() { return *game_; }
    // Sends a message from the page (or the server) as it is.
    void send(std::string_view message);
    // The page goes: its end of the socket is closed.
    void hangUp();
    bool hungUp() const { return pageFd_ < 0; }

    // Called whenever the game would block, with its timeout (-1: none), before the page
    // acts.
    std::function<void(int timeoutMs)> onBlock;
    // Composed messages the page sent (text typed during line input).
    int composedSent() const { return composed_; }
    // Times the game would have blocked so far.
    std::uint64_t blocks() const { return blocks_; }

  private:
    void block(int timeoutMs);
    void receive();
    void sendEvents();

    int pageFd_ = -1;
    std::unique_ptr<platform::WebPlatform> game_;
    int composed_ = 0;
    std::uint64_t blocks_ = 0;
};

}  // namespace pekemaru::testing
