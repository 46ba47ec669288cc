#pragma once
// Shared by the libdrm stand-in's tests: a private sandbox root holding the simulated
// device, reset to a layout for each test, and short helpers for the requests.

#include "drm_sim.h"
#include "sandbox_root.h"

#include <gtest/gtest.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <vector>

class DrmSimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override; // closes every descriptor open_device gave

    void use_layout(const DrmSimLayout &layout);
    // The device node opened as the board opens it (libdrm's drmOpen without a name
    // finds nothing), with universal planes; -1 on failure. Closed at the end.
    int open_device();
    // The device node, plain, for the caller to drmClose; -1 on failure.
    static int open_node();

    // A dumb buffer; handle 0 (errno set) when refused.
    static drm_mode_create_dumb create_dumb(int fd, uint32_t width, uint32_t height, uint32_t bpp);
    static int map_offset(int fd, uint32_t handle, uint64_t *offset);
    static int destroy_dumb(int fd, uint32_t handle);
    // A single-plane framebuffer of the whole buffer; 0 when refused.
    static uint32_t add_fb(int fd, const drm_mode_create_dumb &buffer, uint32_t format);

    NamedSandboxRoot root_;

  private:
    std::vector<int> fds_;
};
