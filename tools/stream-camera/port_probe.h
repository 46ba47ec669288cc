#pragma once
// Whether this process may serve a TCP port as the RTSP server does: listening on every
// IPv4 address, with the address reusable (a port whose last connections are still
// closing counts as free). The probe's socket is closed again at once.

// 0 when it may; else the errno of the step that failed: EADDRINUSE when another
// socket listens there, EACCES for a privileged port without the right to it.
int port_probe_listen(int port);
