// ALSA sequencer MIDI back end: see AlsaMidiBackend.h.
#include "platform/midi/AlsaMidiBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/audio/HostClock.h"
#include "platform/foundation/ThreadName.h"

namespace tarvo {

namespace {

// Runs one sequencer client. open builds the ports, queue and wake descriptor in locals, publishes
// them under the mutex and then starts the input thread; close ends that thread before it frees
// the handle. Outgoing bytes become an event that is either scheduled on the queue or sent direct.
// Incoming events are decoded back to bytes, or reported as endpointsChanged when the system
// client sent them. A reference packs client and port into one number, so client 128, port 1 is
// 0x8001, and the connect and send calls unpack it with the same shift and mask.
uint32_t reference(int client, int port) {
  return (static_cast<uint32_t>(client) << 8) | static_cast<uint32_t>(port & 0xFF);
}

// Others may subscribe to read from (or write to) the port.
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

}  // namespace

MidiEndpoint AlsaMidiBackend::describePort(const snd_seq_port_info_t* port, const std::string& clientName,
                                           snd_seq_client_type_t clientType) {
  const unsigned caps = snd_seq_port_info_get_capability(port);
  MidiEndpoint e;
  e.reference = reference(snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port));
  e.name = snd_seq_port_info_get_name(port);
  e.clientName = clientName;
  // Compared with the whole mask: a plain non-zero test would also pass a port that has READ but
  // takes no subscriptions.
  e.readable = (caps & kReadable) == kReadable;
  e.writable = (caps & kWritable) == kWritable;
  e.midiChannels = snd_seq_port_info_get_midi_channels(port);
  e.driverPort = clientType == SND_SEQ_KERNEL_CLIENT;
  return e;
}

bool AlsaMidiBackend::sequencerDeviceExists() {
  struct stat st {};
  // Tests only that the device node is there, so open may still fail after a true.
  return ::stat("/dev/snd/seq", &st) == 0;
}

AlsaMidiBackend::~AlsaMidiBackend() {
  close();
}

bool AlsaMidiBackend::open(const std::string& name, Listener* listener) {
  close();
  snd_seq_t* seq = nullptr;
  // Non-blocking, so that inputLoop's read returns an error once the events run out and the thread
  // goes back to poll, where close can wake it.
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_set_client_name(seq, name.c_str());
  const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
  const int source =
      snd_seq_create_simple_port(seq, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, type);
  const int destination = snd_seq_create_simple_port(
      seq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, type);
  const int queue = snd_seq_alloc_named_queue(seq, name.c_str());
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Closing the client frees its ports and queue too, so the eventfd is the one thing to close
  // apart. No member is set yet, so a failure leaves the back end closed.
  if (source < 0 || destination < 0 || queue < 0 || wake < 0) {
    if (wake >= 0) ::close(wake);
    snd_seq_close(seq);
    return false;
  }
  snd_seq_start_queue(seq, queue, nullptr);
  // The start is itself a buffered event. Draining sends it now, so that the clock read next lies
  // close to the queue's time 0.
  snd_seq_drain_output(seq);
  queueZero_ = HostClock::now();
  // Ports coming and going are announced on the system client's port 1.
  snd_seq_connect_from(seq, destination, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seq_ = seq;
    client_ = snd_seq_client_id(seq);
    sourcePort_ = source;
    destinationPort_ = destination;
    queue_ = queue;
    listener_ = listener;
    wakeFd_ = wake;
  }
  // Cleared before the thread starts, since an earlier close leaves it true and the loop would end
  // at once.
  stopping_ = false;
  input_ = std::thread([this] { inputLoop(); });
  ThreadName::set(input_, "midi-in");
  return true;
}

void AlsaMidiBackend::close() {
  if (!seq_) return;
  // Set before the write below, so that the thread, woken from a poll without timeout, finds it
  // true.
  stopping_ = true;
  const uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) {
  }
  // Joined before the handle is closed, because the thread reads it without the mutex. A listener
  // callback must not call close: the thread would join itself.
  if (input_.joinable()) input_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  snd_seq_close(seq_);
  ::close(wakeFd_);
  seq_ = nullptr;
  wakeFd_ = -1;
  client_ = sourcePort_ = destinationPort_ = queue_ = -1;
}

std::vector<MidiEndpoint> AlsaMidiBackend::endpoints(bool readable) const {
  std::vector<MidiEndpoint> out;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!seq_) return out;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  const unsigned need = readable ? kReadable : kWritable;
  // The query finds the next client above this number, so -1 starts before client 0. The port
  // number below is put back to -1 for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq_, client) >= 0) {
    const int c = snd_seq_client_info_get_client(client);
    if (c == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, c);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq_, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) || (caps & need) != need) continue;
      out.push_back(
          describePort(port, snd_seq_client_info_get_name(client), snd_seq_client_info_get_type(client)));
    }
  }
  return out;
}

bool AlsaMidiBackend::connectSource(uint32_t ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  return seq_ && snd_seq_connect_from(seq_, destinationPort_, int(ref >> 8), int(ref & 0xFF)) >= 0;
}

void AlsaMidiBackend::disconnectSource(uint32_t ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (seq_) snd_seq_disconnect_from(seq_, destinationPort_, int(ref >> 8), int(ref & 0xFF));
}

bool AlsaMidiBackend::send(uint32_t destination, const uint8_t* bytes, size_t size, uint64_t hostTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!seq_) return false;
  snd_seq_event_t ev;
  if (!outputCodec_.encode(bytes, size, ev)) return false;
  snd_seq_ev_set_source(&ev, sourcePort_);
  snd_seq_ev_set_dest(&ev, int(destination >> 8), int(destination & 0xFF));
  // A time before the queue's start is sent at once too; the unsigned subtraction below would wrap
  // on it.
  if (hostTime > HostClock::now() && hostTime > queueZero_) {
    // With queueZero_ at 5,000,000,000 and hostTime at 7,250,000,000, t is 2,250,000,000: 2 s and
    // 250,000,000 ns. The 0 passed to the schedule call makes that an absolute queue time, not a
    // delay.
    const uint64_t t = hostTime - queueZero_;
    snd_seq_real_time_t rt{static_cast<unsigned>(t / 1000000000ull),
                           static_cast<unsigned>(t % 1000000000ull)};
    snd_seq_ev_schedule_real(&ev, queue_, 0, &rt);
  } else {
    snd_seq_ev_set_direct(&ev);
  }
  if (snd_seq_event_output(seq_, &ev) < 0) return false;
  return snd_seq_drain_output(seq_) >= 0;
}

void AlsaMidiBackend::dropOutput() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!seq_) return;
  // Scheduled events have already left for the kernel, as send drains each one. Waiting note-offs
  // are dropped with the rest.
  snd_seq_drop_output(seq_);
  snd_seq_remove_events_t* remove = nullptr;
  if (snd_seq_remove_events_malloc(&remove) < 0) return;
  snd_seq_remove_events_set_queue(remove, queue_);
  snd_seq_remove_events_set_condition(remove, SND_SEQ_REMOVE_OUTPUT);
  snd_seq_remove_events(seq_, remove);
  snd_seq_remove_events_free(remove);
}

void AlsaMidiBackend::inputLoop() {
  const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
  snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
  // The last slot is the eventfd that close writes to.
  fds[static_cast<size_t>(count)] = {wakeFd_, POLLIN, 0};
  while (!stopping_) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (stopping_) break;
    snd_seq_event_t* ev = nullptr;
    while (snd_seq_event_input(seq_, &ev) >= 0 && ev) handle(*ev);
  }
}

void AlsaMidiBackend::handle(const snd_seq_event_t& ev) {
  if (!listener_) return;
  // Announcements arrive on the same port as the music, so the sender tells them apart.
  if (ev.source.client == SND_SEQ_CLIENT_SYSTEM) {
    switch (ev.type) {
      case SND_SEQ_EVENT_CLIENT_START:
      case SND_SEQ_EVENT_CLIENT_EXIT:
      case SND_SEQ_EVENT_PORT_START:
      case SND_SEQ_EVENT_PORT_EXIT:
      case SND_SEQ_EVENT_PORT_CHANGE: listener_->endpointsChanged(); break;
      default: break;
    }
    return;
  }
  uint8_t bytes[MidiEventCodec::kMaxMessage];
  const size_t n = inputCodec_.decode(ev, bytes, sizeof bytes);
  if (n > 0) listener_->received(reference(ev.source.client, ev.source.port), HostClock::now(), bytes, n);
}

}  // namespace tarvo
