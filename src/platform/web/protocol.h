#pragma once

#include "platform/web/protocol_table.h"

// The messages between a game played in a browser, the classroom server and the page
// that shows it, as they travel over the game's socket (one SOCK_SEQPACKET packet per
// message) and the page's WebSocket (one binary message per message). Byte 0 of every
// message is its type; the ranges of types belong to the directions of the table. Numbers
// of more than one byte are little-endian. A message is at most maxMessageBytes long.
//
// The numbers, ranges, limits and layouts come from one table, protocol.json beside this
// header: the build writes protocol_table.h from it for the game and the server, the
// page's protocol.js and the tests' protocol.py; docs/web-protocol.md shows the same rows.
