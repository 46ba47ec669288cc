#include "output_queue.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kInterleavedHeader = 4;
// iovecs per writev, and datagrams per sendmmsg.
constexpr size_t kBatch = 64;

} // namespace

void OutputQueue::push_bytes(std::string bytes)
{
    text_bytes_ += bytes.size();
    Item item;
    item.bytes = std::move(bytes);
    items_.push_back(std::move(item));
}

void OutputQueue::push_frame(const SharedFrame &frame, uint8_t channel)
{
    if (frame->packet_count() == 0)
        return;
    ++frames_;
    frame_bytes_ += frame->bytes.size();
    Item item;
    item.frame = frame;
    item.channel = channel;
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
    uint8_t headers[kBatch][kInterleavedHeader];
    while (!items_.empty()) {
        size_t count = 0;
        size_t header_count = 0;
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
                size_t size = item.frame->packet_size(p);
                uint8_t *header = headers[header_count++];
                header[0] = '$';
                header[1] = item.channel;
                header[2] = static_cast<uint8_t>(size >> 8);
                header[3] = static_cast<uint8_t>(size);
                size_t skip = (i == 0 && p == item.packet) ? offset : 0;
                if (skip < kInterleavedHeader)
                    iov[count++] = {header + skip, kInterleavedHeader - skip};
                size_t body_skip = skip > kInterleavedHeader ? skip - kInterleavedHeader : 0;
                iov[count++] = {const_cast<uint8_t *>(item.frame->packet(p)) + body_skip,
                                size - body_skip};
            }
        }
        msghdr message{};
        message.msg_iov = iov;
        message.msg_iovlen = count;
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Drained::kBlocked : Drained::kFailed;
        }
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
    iovec iov[kBatch];
    while (!items_.empty() && budget > 0) {
        Item &item = items_.front();
        if (item.frame == nullptr) {
            pop_front();
            continue;
        }
        size_t count = 0;
        size_t bytes = 0;
        for (size_t p = item.packet;
             p < item.frame->packet_count() && count < kBatch && bytes < budget; ++p) {
            iov[count] = {const_cast<uint8_t *>(item.frame->packet(p)), item.frame->packet_size(p)};
            bytes += iov[count].iov_len;
            messages[count] = mmsghdr{};
            messages[count].msg_hdr.msg_name = const_cast<sockaddr_in *>(&to);
            messages[count].msg_hdr.msg_namelen = sizeof(to);
            messages[count].msg_hdr.msg_iov = &iov[count];
            messages[count].msg_hdr.msg_iovlen = 1;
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
        for (int i = 0; i < sent; ++i)
            budget -= std::min(budget, iov[i].iov_len);
        item.packet += static_cast<size_t>(sent);
        if (item.packet == item.frame->packet_count())
            pop_front();
    }
    return items_.empty() ? Drained::kEmpty : Drained::kBlocked;
}
