/*
 * Keeps one client's outgoing items in a deque and moves them to a socket in batches without
 * blocking. Shared packets are never modified: for each one, the 16-byte prefix (interleaved
 * header plus a copy of the RTP header carrying the client's sequence number) is built in a stack
 * buffer, and the iovecs point only at the payload after the shared RTP header. write_stream
 * gathers the front items into one sendmsg, and advance_stream moves the cursors on by what the
 * socket took. send_datagrams sends each packet as its own datagram. The frame and byte counters
 * change only in push_bytes, push_frame and pop_front, so every removal has to go through
 * pop_front.
 */
#include "output_queue.h"

#include "network_order.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kInterleavedHeader = 4;
constexpr size_t kRtpHeader = 12;
// What goes before a packet's payload, made for each client: the interleaved header
// over a stream socket, and the RTP header with the client's own sequence number.
constexpr size_t kPrefix = kInterleavedHeader + kRtpHeader;
// iovecs per writev, and datagrams per sendmmsg.
constexpr size_t kBatch = 64;

// The packet's RTP header at `out`, its sequence number moved back by `seq_shift`.
void copy_rtp_header(const uint8_t *packet, uint16_t seq_shift, uint8_t *out)
{
    std::memcpy(out, packet, kRtpHeader);
    // The subtraction wraps at 16 bits. A shared number of 100 with a shift of 3 gives 97, and a
    // shared number of 1 with a shift of 3 gives 65534.
    uint16_t seq = static_cast<uint16_t>(((packet[2] << 8) | packet[3]) - seq_shift);
    put_be16(out + 2, seq);
}

} // namespace

void OutputQueue::push_bytes(std::string bytes)
{
    text_bytes_ += bytes.size();
    Item item;
    item.bytes = std::move(bytes);
    items_.push_back(std::move(item));
}

void OutputQueue::push_frame(const SharedFrame &frame, uint8_t channel, uint16_t seq_shift)
{
    // A frame with no packets is dropped here, so a queued frame item always has a packet for the
    // cursors in advance_stream and send_datagrams to point at.
    if (frame->packet_count() == 0)
        return;
    ++frames_;
    frame_bytes_ += frame->bytes.size();
    Item item;
    item.frame = frame;
    item.channel = channel;
    item.seq_shift = seq_shift;
    items_.push_back(std::move(item));
}

void OutputQueue::pop_front()
{
    Item &front = items_.front();
    if (front.frame != nullptr) {
        --frames_;
        frame_bytes_ -= front.frame->bytes.size();
    } else {
        text_bytes_ -= front.bytes.size();
    }
    items_.pop_front();
}

void OutputQueue::clear()
{
    while (!items_.empty())
        pop_front();
}

Drained OutputQueue::write_stream(int fd)
{
    iovec iov[kBatch];
    uint8_t prefixes[kBatch][kPrefix];
    while (!items_.empty()) {
        size_t count = 0;
        size_t prefix_count = 0;
        // The batch stops two iovecs short of kBatch because a packet may need two, its prefix and
        // its payload, while a bytes item needs one. Only the front item can be partly sent, so
        // its offset and packet cursor apply only at i == 0.
        for (size_t i = 0; i < items_.size() && count + 2 <= kBatch; ++i) {
            const Item &item = items_[i];
            size_t offset = i == 0 ? item.offset : 0;
            if (item.frame == nullptr) {
                iov[count++] = {const_cast<char *>(item.bytes.data()) + offset,
                                item.bytes.size() - offset};
                continue;
            }
            for (size_t p = i == 0 ? item.packet : 0;
                 p < item.frame->packet_count() && count + 2 <= kBatch; ++p) {
                const uint8_t *packet = item.frame->packet(p);
                size_t size = item.frame->packet_size(p);
                uint8_t *prefix = prefixes[prefix_count++];
                prefix[0] = '$';
                prefix[1] = item.channel;
                put_be16(prefix + 2, static_cast<uint16_t>(size));
                copy_rtp_header(packet, item.seq_shift, prefix + kInterleavedHeader);
                // The offset counts bytes of the current packet including its 4-byte interleaved
                // header, which equals the 16-byte prefix plus the payload. With offset 20 the
                // prefix is skipped and the payload starts 4 bytes in. With offset 10 the last 6
                // prefix bytes go out, then the whole payload.
                size_t skip = (i == 0 && p == item.packet) ? offset : 0;
                if (skip < kPrefix)
                    iov[count++] = {prefix + skip, kPrefix - skip};
                size_t body_skip = skip > kPrefix ? skip - kPrefix : 0;
                iov[count++] = {const_cast<uint8_t *>(packet) + kRtpHeader + body_skip,
                                size - kRtpHeader - body_skip};
            }
        }
        msghdr message{};
        message.msg_iov = iov;
        message.msg_iovlen = count;
        // MSG_NOSIGNAL turns a closed peer into an error, reported as kFailed, instead of SIGPIPE.
        // On EINTR nothing was taken, so the same batch is rebuilt and tried again.
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Drained::kBlocked : Drained::kFailed;
        }
        // After a short write the rest stays queued, and the next pass rebuilds the batch from the
        // new front position.
        advance_stream(static_cast<size_t>(sent));
    }
    return Drained::kEmpty;
}

void OutputQueue::advance_stream(size_t sent)
{
    while (sent > 0 && !items_.empty()) {
        Item &item = items_.front();
        if (item.frame == nullptr) {
            size_t take = std::min(sent, item.bytes.size() - item.offset);
            item.offset += take;
            sent -= take;
            if (item.offset == item.bytes.size())
                pop_front();
            continue;
        }
        // A packet counts as its interleaved header plus the whole RTP packet, the same total that
        // write_stream puts on the wire for it. This is why a write that ends mid-packet resumes
        // at the right byte.
        size_t whole = kInterleavedHeader + item.frame->packet_size(item.packet);
        size_t take = std::min(sent, whole - item.offset);
        item.offset += take;
        sent -= take;
        if (item.offset == whole) {
            item.offset = 0;
            if (++item.packet == item.frame->packet_count())
                pop_front();
        }
    }
}

Drained OutputQueue::send_datagrams(int fd, const sockaddr_in &to, size_t budget)
{
    mmsghdr messages[kBatch];
    iovec iov[kBatch][2];
    uint8_t headers[kBatch][kRtpHeader];
    while (!items_.empty() && budget > 0) {
        Item &item = items_.front();
        // A bytes item has no datagram form, so it is discarded unsent.
        if (item.frame == nullptr) {
            pop_front();
            continue;
        }
        size_t count = 0;
        size_t bytes = 0;
        for (size_t p = item.packet;
             p < item.frame->packet_count() && count < kBatch && bytes < budget; ++p) {
            const uint8_t *packet = item.frame->packet(p);
            size_t size = item.frame->packet_size(p);
            copy_rtp_header(packet, item.seq_shift, headers[count]);
            // Each datagram gets two iovecs: the client's copy of the header and the shared
            // payload after the shared header.
            iov[count][0] = {headers[count], kRtpHeader};
            iov[count][1] = {const_cast<uint8_t *>(packet) + kRtpHeader, size - kRtpHeader};
            bytes += size;
            messages[count] = mmsghdr{};
            messages[count].msg_hdr.msg_name = const_cast<sockaddr_in *>(&to);
            messages[count].msg_hdr.msg_namelen = sizeof(to);
            messages[count].msg_hdr.msg_iov = iov[count];
            messages[count].msg_hdr.msg_iovlen = 2;
            ++count;
        }
        int sent =
            sendmmsg(fd, messages, static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
                return Drained::kBlocked;
            // Whatever else the network says about this client (no route, refused),
            // its packet is lost and the stream goes on.
            sent = 1;
        }
        // The budget shrinks by the sizes of the datagrams the kernel took, floored at zero, so a
        // batch that overshot ends the outer loop.
        for (int i = 0; i < sent; ++i)
            budget -= std::min(budget, item.frame->packet_size(item.packet + size_t(i)));
        item.packet += static_cast<size_t>(sent);
        if (item.packet == item.frame->packet_count())
            pop_front();
    }
    // kBlocked here also covers a budget that ran out with packets still queued, not only a full
    // socket.
    return items_.empty() ? Drained::kEmpty : Drained::kBlocked;
}
