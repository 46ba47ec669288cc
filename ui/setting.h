#pragma once
// The settings screen: a counter button "Button", a switch without a function and an
// "exit" button over an opaque grey full-screen background.
//
// UI thread only (inside the UI loop). The screen owns its LVGL objects and its
// background image from setting_start until setting_stop.

// Builds the screen on the active screen of the default display. `return_cb`, when
// not null, is called once by setting_stop, after the screen is gone; "exit" calls
// setting_stop from inside its own click event.
void setting_start(void (*return_cb)(void));

// Deletes the screen's objects, frees the background, then calls and forgets the
// return callback. Safe when the screen is not shown (deletes and calls nothing).
void setting_stop(void);
