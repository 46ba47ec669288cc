#pragma once
// What the display path and the streaming pipe of the pipe set-up share.

// Makes sure the media context record exists. A new record is zero-filled; *fresh tells
// the caller whether it still has to clear the sub-records of its own path. False when
// the record cannot be allocated (ctx stays null).
bool linkage_ctx_ensure(bool *fresh);
