#pragma once
// GStreamer's own RTSP server streaming a clip, for measuring the stand-in against:
// one shared media (one pipeline for every client, as a camera would serve it), fed
// with the clip's access units at 25 frames a second. Serves rtsp://<host>:554/live/0.

#include "h264_clip.h"

#include <memory>

class ReferenceServer {
  public:
    // Null when GStreamer or its server cannot start (the reason on standard error).
    static std::unique_ptr<ReferenceServer> start(const H264Clip &clip);
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer &) = delete;
    ReferenceServer &operator=(const ReferenceServer &) = delete;

    struct Parts;

  private:
    explicit ReferenceServer(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};
