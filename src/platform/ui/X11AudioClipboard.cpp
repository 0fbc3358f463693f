/*
 * Offers a wave on the X11 CLIPBOARD selection and fetches one from it. Copying stores the bytes
 * in State and takes the selection; requests from other clients are then answered inside poll(),
 * so nothing moves unless poll() keeps being called. Pasting is a small state machine driven by
 * the same event loop: ask for the list of targets, convert to the preferred one, then read the
 * result whole or in INCR chunks. Incoming data goes through one window property, so a single
 * conversion runs at a time and further paste requests join its handler list.
 */
#include "platform/ui/X11AudioClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace tarvo {

namespace {

// One INCR transfer of our copy to a requestor.
struct OutgoingIncr {
  Window requestor;
  Atom property;
  Atom type;
  // Bytes of State::wave already sent. Once it equals the wave's size, the next property deletion
  // is answered with the empty chunk.
  size_t offset;
};

// Targets waits for the list of types, Data for the converted selection, Incr for the chunks that
// follow an INCR reply. Each paste ends by going back to Idle through deliver() in poll().
enum class PastePhase { Idle, Targets, Data, Incr };

}  // namespace

struct X11AudioClipboard::State {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard, targets, incr, wav, xwav, uriList, property, atomPair, multiple, timestamp;

  // What we offer.
  bool owner = false;
  // Outgoing transfers hold only offsets into this buffer, so replacing it must also clear
  // outgoing.
  std::vector<uint8_t> wave;
  std::string uriList_;
  // Server time at which the selection was taken; requests are checked against it, and it is the
  // answer to TIMESTAMP.
  Time ownedSince = CurrentTime;
  std::vector<OutgoingIncr> outgoing;

  // The paste under way.
  PastePhase phase = PastePhase::Idle;
  // Decides how the received bytes are read at the end: as a URI list or as wave data.
  Atom pasteType = None;
  std::vector<uint8_t> received;
  std::vector<PasteHandler> handlers;
  std::chrono::steady_clock::time_point pasteStarted;
};

std::unique_ptr<X11AudioClipboard> X11AudioClipboard::open(const char* display, std::string* error) {
  auto s = std::make_unique<State>();
  s->display = XOpenDisplay(display);
  if (!s->display) {
    if (error) *error = "no X display";
    return nullptr;
  }
  Display* d = s->display;
  s->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // serverTime() blocks until a PropertyNotify arrives on this window, and INCR pastes are driven
  // by the same events, so this mask has to be set before either is used.
  XSelectInput(d, s->window, PropertyChangeMask);
  s->clipboard = XInternAtom(d, "CLIPBOARD", False);
  s->targets = XInternAtom(d, "TARGETS", False);
  s->incr = XInternAtom(d, "INCR", False);
  s->wav = XInternAtom(d, kWaveType, False);
  s->xwav = XInternAtom(d, kWaveTypeAlias, False);
  s->uriList = XInternAtom(d, kUriListType, False);
  s->property = XInternAtom(d, "TARVO_CLIPBOARD", False);
  s->atomPair = XInternAtom(d, "ATOM_PAIR", False);
  s->multiple = XInternAtom(d, "MULTIPLE", False);
  s->timestamp = XInternAtom(d, "TIMESTAMP", False);
  XFlush(d);
  return std::unique_ptr<X11AudioClipboard>(new X11AudioClipboard(std::move(s)));
}

X11AudioClipboard::X11AudioClipboard(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11AudioClipboard::~X11AudioClipboard() {
  if (s_->display) {
    XDestroyWindow(s_->display, s_->window);
    XCloseDisplay(s_->display);
  }
}

bool X11AudioClipboard::hasOwner() const {
  return XGetSelectionOwner(s_->display, s_->clipboard) != None;
}

int X11AudioClipboard::connectionFd() const {
  return ConnectionNumber(s_->display);
}

namespace {

// A server time stamp for taking the selection: a zero-length property append.
Time serverTime(Display* d, Window w, Atom property) {
  // Appending nothing leaves the property's data alone but still makes the server send a
  // PropertyNotify, which carries its current time.
  XChangeProperty(d, w, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  XWindowEvent(d, w, PropertyChangeMask, &e);
  return e.xproperty.time;
}

}  // namespace

bool X11AudioClipboard::copyWave(std::vector<uint8_t> wave, const std::string& fileUri, std::string* error) {
  State& s = *s_;
  s.wave = std::move(wave);
  s.uriList_ = fileUri + "\r\n";
  s.outgoing.clear();
  // A real server time is needed instead of CurrentTime, because poll() compares it with the times
  // of later requests.
  s.ownedSince = serverTime(s.display, s.window, s.property);
  XSetSelectionOwner(s.display, s.clipboard, s.window, s.ownedSince);
  // The server ignores a request to take the selection that it finds out of date and reports no
  // error, so ownership is read back.
  s.owner = XGetSelectionOwner(s.display, s.clipboard) == s.window;
  XFlush(s.display);
  if (!s.owner && error) *error = "the clipboard could not be taken";
  return s.owner;
}

bool X11AudioClipboard::requestPaste(PasteHandler handler, std::string* error) {
  State& s = *s_;
  // Queued before the phase is looked at, so a request made during a paste shares that paste's
  // result instead of starting a second conversion.
  s.handlers.push_back(std::move(handler));
  if (s.phase != PastePhase::Idle) return true;
  if (s.owner) {
    s.phase = PastePhase::Idle;
    return true;  // answered from our own copy by the next poll
  }
  s.received.clear();
  s.pasteType = None;
  s.phase = PastePhase::Targets;
  s.pasteStarted = std::chrono::steady_clock::now();
  // Removes leftovers of an earlier conversion, so they cannot be taken for this answer.
  XDeleteProperty(s.display, s.window, s.property);
  XConvertSelection(s.display, s.clipboard, s.targets, s.property, s.window, CurrentTime);
  XFlush(s.display);
  (void)error;
  return true;
}

namespace {

void finishPaste(std::vector<X11AudioClipboard::PasteHandler>& handlers, const ClipboardPaste& result) {
  // The list is emptied before the calls, so a handler that asks for another paste adds to a fresh
  // list and not to the one being walked.
  auto waiting = std::move(handlers);
  handlers.clear();
  for (auto& h : waiting) h(result);
}

std::string firstUri(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line[0] != '#') return line;
    pos = end + 1;
  }
  return {};
}

// Reads and deletes our property; false when it is not there.
bool takeProperty(Display* d, Window w, Atom property, Atom& type, std::vector<uint8_t>& out, uint64_t cap) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The True argument deletes the property once it has been read to its end; during an INCR paste
  // that deletion is what tells the owner to send the next chunk.
  if (XGetWindowProperty(d, w, property, 0, 0x1fffffff, True, AnyPropertyType, &actualType, &format, &items,
                         &after, &data) != Success)
    return false;
  type = actualType;
  if (actualType == None) {
    if (data) XFree(data);
    return false;
  }
  // Xlib hands out format 32 items as C longs, whatever their size: with 8-byte longs, five atoms
  // take 40 bytes, not 20.
  size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
  const size_t bytes = items * unit;
  // The cap covers what out already holds plus this read, so it limits an INCR paste as a whole.
  // Going over it drops everything gathered.
  const bool fits = out.size() + bytes <= cap;
  if (fits && data) out.insert(out.end(), data, data + bytes);
  if (data) XFree(data);
  if (!fits) out.clear();
  return fits;
}

}  // namespace

void X11AudioClipboard::poll() {
  State& s = *s_;
  Display* d = s.display;
  const auto deliver = [&](ClipboardPaste result) {
    // Idle comes before the handlers run, so a handler may start a new paste at once.
    s.phase = PastePhase::Idle;
    finishPaste(s.handlers, result);
  };
  const auto deliverReceived = [&]() {
    ClipboardPaste result;
    if (s.pasteType == s.uriList) {
      result.uri = firstUri(s.received);
      if (!result.uri.empty()) result.kind = ClipboardPaste::Kind::FileUri;
    } else if (!s.received.empty()) {
      result.kind = ClipboardPaste::Kind::WaveBytes;
      result.bytes = std::move(s.received);
    }
    s.received.clear();
    deliver(std::move(result));
  };

  // A paste while we own the clipboard is answered from our own copy.
  if (s.owner && !s.handlers.empty() && s.phase == PastePhase::Idle) {
    ClipboardPaste own;
    own.kind = ClipboardPaste::Kind::WaveBytes;
    // Copied rather than moved, since the clipboard goes on offering these bytes.
    own.bytes = s.wave;
    deliver(std::move(own));
  }

  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear && e.xselectionclear.selection == s.clipboard) {
      s.owner = false;
      s.outgoing.clear();
    } else if (e.type == SelectionRequest) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.display = d;
      reply.requestor = r.requestor;
      reply.selection = r.selection;
      reply.target = r.target;
      reply.time = r.time;
      // Older clients may send no property; the convention is then to use the target atom as the
      // property name.
      reply.property = r.property == None ? r.target : r.property;
      // A request dated before we took the selection was meant for the previous owner: with
      // ownedSince 5000, time 4990 is refused. CurrentTime carries no date and is accepted.
      const bool ours =
          s.owner && r.selection == s.clipboard && (r.time == CurrentTime || r.time >= s.ownedSince);
      if (!ours) {
        // A reply with property None tells the requestor that the conversion was refused.
        reply.property = None;
      } else if (r.target == s.targets) {
        const Atom list[] = {s.targets, s.timestamp, s.wav, s.xwav, s.uriList};
        XChangeProperty(d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 5);
      } else if (r.target == s.timestamp) {
        // Format 32 data must be passed as longs, even though the server stores 32 bits for each.
        const long t = static_cast<long>(s.ownedSince);
        XChangeProperty(d, r.requestor, reply.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
      } else if (r.target == s.wav || r.target == s.xwav) {
        if (s.wave.size() > kIncrThreshold) {
          // Selected before the INCR property is written, so that its deletion, which starts the
          // transfer, cannot be missed.
          XSelectInput(d, r.requestor, PropertyChangeMask);
          const long size = static_cast<long>(s.wave.size());
          XChangeProperty(d, r.requestor, reply.property, s.incr, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          s.outgoing.push_back({r.requestor, reply.property, r.target, 0});
        } else {
          XChangeProperty(d, r.requestor, reply.property, r.target, 8, PropModeReplace, s.wave.data(),
                          static_cast<int>(s.wave.size()));
        }
      } else if (r.target == s.uriList) {
        XChangeProperty(d, r.requestor, reply.property, s.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.uriList_.data()),
                        static_cast<int>(s.uriList_.size()));
      } else {
        reply.property = None;
      }
      XEvent out{};
      out.xselection = reply;
      XSendEvent(d, r.requestor, False, NoEventMask, &out);
    } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
      // A requestor took an INCR chunk: send the next, or the empty end.
      for (auto it = s.outgoing.begin(); it != s.outgoing.end(); ++it) {
        if (it->requestor != e.xproperty.window || it->property != e.xproperty.atom) continue;
        // A 600 KiB wave goes out as 256, 256 and 88 KiB, then 0. The empty chunk marks the end
        // for the requestor.
        const size_t n = std::min(kIncrThreshold, s.wave.size() - it->offset);
        XChangeProperty(d, it->requestor, it->property, it->type, 8, PropModeReplace,
                        s.wave.data() + it->offset, static_cast<int>(n));
        it->offset += n;
        if (n == 0) {
          XSelectInput(d, it->requestor, NoEventMask);
          // Erasing invalidates the iterator, so the break below must follow before the loop
          // advances it.
          s.outgoing.erase(it);
        }
        break;
      }
    } else if (e.type == SelectionNotify && e.xselection.requestor == s.window) {
      if (e.xselection.property == None) {
        if (s.phase == PastePhase::Targets) {
          // No list of targets: try the WAVE type directly.
          s.phase = PastePhase::Data;
          s.pasteType = s.wav;
          XConvertSelection(d, s.clipboard, s.wav, s.property, s.window, CurrentTime);
        } else if (s.phase != PastePhase::Idle) {
          deliver({});
        }
        continue;
      }
      Atom type = None;
      std::vector<uint8_t> bytes;
      if (s.phase == PastePhase::Targets) {
        // The result can be ignored: a failed read leaves bytes empty, no type is chosen and the
        // paste ends with nothing.
        takeProperty(d, s.window, s.property, type, bytes, 1 << 20);
        // Atom is an unsigned long, which matches the long-sized items that takeProperty() copies
        // for format 32.
        const Atom* atoms = reinterpret_cast<const Atom*>(bytes.data());
        const size_t count = bytes.size() / sizeof(Atom);
        Atom chosen = None;
        // The order is the preference: wave bytes win over a file URI when both are offered.
        for (Atom want : {s.wav, s.xwav, s.uriList})
          if (chosen == None && std::find(atoms, atoms + count, want) != atoms + count) chosen = want;
        if (chosen == None) {
          deliver({});
          continue;
        }
        s.phase = PastePhase::Data;
        s.pasteType = chosen;
        XConvertSelection(d, s.clipboard, chosen, s.property, s.window, CurrentTime);
      } else if (s.phase == PastePhase::Data) {
        s.received.clear();
        if (!takeProperty(d, s.window, s.property, type, s.received, kMaxPasteBytes)) {
          deliver({});
        } else if (type == s.incr) {
          // An INCR property holds only a size hint, not audio, so it is dropped. Reading it also
          // deleted it, which asks the owner for the first chunk.
          s.received.clear();
          s.phase = PastePhase::Incr;
        } else {
          deliverReceived();
        }
      }
    } else if (e.type == PropertyNotify && e.xproperty.state == PropertyNewValue &&
               e.xproperty.window == s.window && e.xproperty.atom == s.property &&
               s.phase == PastePhase::Incr) {
      Atom type = None;
      // takeProperty() appends, so an unchanged size means that the chunk was empty.
      const size_t before = s.received.size();
      if (!takeProperty(d, s.window, s.property, type, s.received, kMaxPasteBytes)) {
        deliver({});
        continue;
      }
      if (s.received.size() == before) deliverReceived();  // the empty chunk ends it
    }
  }
  // The clock starts in requestPaste() and is not reset by chunks, so the limit spans the whole
  // paste. It is checked only when poll() runs.
  if (s.phase != PastePhase::Idle && std::chrono::steady_clock::now() - s.pasteStarted > kPasteTimeout)
    deliver({});
  XFlush(d);
}

}  // namespace tarvo
