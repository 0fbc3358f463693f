// The sequencer clock's render-thread tick and its main-thread event drain.
// See AESequencer.h for the design; the numbered comments follow the order in
// which one buffer is handled.
#include "audioengine/sequencer/AESequencer.h"

#include <cmath>
#include <mutex>

#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"

namespace {
constexpr auto R = std::memory_order_relaxed;
constexpr double kRate = SequencerTiming::kSampleRate;

// Pages of a pattern length: one page for 16 steps or fewer, two above.
int pagesOf(int64_t stepCount) {
  return stepCount <= 16 ? 1 : 2;
}
}  // namespace

AESequencer::AESequencer(Sequencer& sequencer, SequencerClockHost& host) : seq_(sequencer), host_(host) {
  // Seeds the cached values, so that a first buffer that meets a tempo change in progress still
  // has step lengths to work with.
  cachedFramesPerStep_ = seq_.framesPerStep();
  cachedFramesPerSub_ = seq_.framesPerSub();
  cachedFramesPerStepUpdating_ = seq_.framesPerStepUpdating();
}

void AESequencer::emit(Event e) {
  // When the queue refuses an event it is lost and counted; the render thread does not wait for
  // the main thread to make room.
  if (!events_.push(e)) dropped_.fetch_add(1, R);
}

uint64_t AESequencer::hostTicksToFrames(uint64_t a, uint64_t b) {
  // `a` must not be later than `b`, as the unsigned difference would wrap. At 44,100 Hz 10,000,000
  // ns gives 441 frames; the float product holds about seven digits, so long intervals come out
  // coarser.
  const uint64_t n = b - a;  // nanoseconds
  const float frames = static_cast<float>(n) * static_cast<float>(kRate);
  return static_cast<uint64_t>(static_cast<double>(frames) * 1e-9);
}

uint64_t AESequencer::framesToHostTicks(uint64_t frames) {
  const float seconds = static_cast<float>(frames) / static_cast<float>(kRate);
  // Truncates: at 44,100 Hz 22,050 frames give 500,000,000 ns, but 441 frames give 9,999,999,
  // because 0.01 has no exact float.
  return static_cast<uint64_t>(static_cast<double>(seconds) * 1e9);
}

void AESequencer::sequencerSetHostTempo(Sequencer& s, float t) {
  // Written as a negated range so that NaN is refused too.
  if (!(t >= 10.0f && t <= 999.0f) || t == s.bpm()) return;
  // Brings fast host tempos below 300 by a whole divisor: 300 becomes 150, 600 becomes 200 and 999
  // becomes 249.75.
  if (t >= 300.0f) t = t / (std::floor(t / 300.0f) + 1.0f);
  // The main thread holds the gate only for a tempo change's arithmetic;
  // when it does, this buffer keeps the old tempo and the next one retries.
  std::unique_lock<TempoChangeGate> inside(s.tempoGate_, std::try_to_lock);
  if (!inside.owns_lock()) return;
  // Scales the frame count so that the musical position stays put: going from 120 to 60 bpm gives
  // r = 2, and 10,000 frames read become 20,000. The exchange is retried with the fresh count if
  // another thread changed it meanwhile.
  const float r = s.bpm() / t;
  int64_t old = s.readFramesCount_.load(R);
  while (!s.readFramesCount_.compare_exchange_weak(
      old, static_cast<int64_t>(static_cast<double>(r) * static_cast<double>(old)), R)) {
  }
  s.bpm_.store(t, R);
  // Takes framesPerStep_ as it stands before applyTiming() runs; tick() uses this value in its
  // boundary test while isUpdating_ is set.
  s.framesPerStepUpdating_.store(s.framesPerStep_.load(R), R);
  s.applyTiming(t);
}

void AESequencer::sequencerSendStepNotes(AESequencer* self, uint64_t hostTime) {
  SequencerClockHost& h = self->host_;
  if (!h.midiSendsNotes() || self->seq_.countdownIsRunning()) return;
  Session* session = h.currentSession();
  if (!session) return;
  // The latency is in frames, so it is turned into host ticks before it is added to the host time.
  const uint64_t t = hostTime + framesToHostTicks(static_cast<uint64_t>(h.midiSentNotesLatency()));
  const int p = static_cast<int>(Sequencer::clampPattern(self->seq_.currentPatternIndex()));
  for (int i = 0; i < 4; ++i) {
    if (session->getTrackStatus(i) > 0 && session->getStepEvent(0, p, i))
      h.midiSendTrackNote(i, t, self->seq_.bpm());
  }
}

// tick() returns early in many places; the wrapper makes sure that clockTickFinished() follows
// every one of them.
void AESequencer::sequencerTimingCallback(AESequencer* self, uint64_t hostTime, uint32_t frames) {
  self->tick(hostTime, frames);
  self->host_.clockTickFinished();
}

// H is the host time of the buffer in nanoseconds and F its length in frames. An early return
// before section 7 leaves the frame and step counts as they were, so the run simply waits; one
// call crosses at most one step boundary.
void AESequencer::tick(uint64_t H, uint32_t F) {
  Sequencer& s = seq_;
  // 1. Engine state.
  if (!host_.isRunning()) return;
  host_.setBufferSize(F);

  // 2. Inter-app host tempo.
  if (host_.iaaStatus() != 0) {
    double tempo = 0;
    if (host_.iaaHostTempo(&tempo)) sequencerSetHostTempo(s, static_cast<float>(tempo));
  }

  // 3. Stopped.
  if (!s.isPlaying()) return;

  // 4. Time base of the run.
  if (s.timeBase_.load(R) == 0) {
    const uint64_t sync = host_.midiSyncTimeBase();
    // Zero means unset, so the base is taken once and then kept: the MIDI sync time when there is
    // one, otherwise the time of this buffer.
    s.timeBase_.store(sync != 0 ? sync : H, R);
    host_.setMidiSyncTimeBase(0);
  }

  // 5. Host start delay and MIDI start.
  const bool exporting = host_.exportIsRendering();
  // An export waits for neither the inter-app host nor MIDI.
  if (!exporting) {
    if (host_.iaaStatus() == 1 && host_.iaaFramesOffset() < 0) {
      // Counts the delay down a buffer at a time: with F = 512 an offset of -1,000 becomes -488,
      // then 24, and the third buffer goes on.
      host_.setIaaFramesOffset(host_.iaaFramesOffset() + F);
      return;
    }
    const int32_t midi = host_.midiStatus();
    if (midi != 3) {
      if (!host_.midiSendsNotes() && !host_.midiSendsClocks() && !host_.midiReceivesClocks()) {
        host_.setMidiStatus(3);
      } else if (midi == 1 || midi == 2) {
        const uint64_t T = host_.midiSyncTimeBase();
        const uint64_t bufferTicks = framesToHostTicks(F);
        if (T > H) {
          host_.setMidiSyncFramesOffset(hostTicksToFrames(H, T));
          // Sent only in status 1; waiting buffers are in status 2, so the notes are not repeated.
          if (midi == 1) sequencerSendStepNotes(this, H);
          // Status 2 waits while the start lies beyond the end of this buffer. With 10 ms buffers
          // and a start 25 ms ahead, the first two buffers wait and the third, with 5 ms left,
          // goes to 3.
          host_.setMidiStatus(T > H + bufferTicks ? 2 : 3);
          host_.setMidiSyncTimeBaseIsNegative(false);
        } else {
          // Without a time base the offset is 0; the subtraction would otherwise give the whole
          // host time.
          host_.setMidiSyncFramesOffset(T == 0 ? 0 : hostTicksToFrames(T, H));
          host_.setMidiSyncTimeBaseIsNegative(true);
          if (midi == 1) sequencerSendStepNotes(this, H);
          host_.setMidiStatus(3);
        }
        if (host_.midiStatus() == 2) return;
      }
    }
  }

  // 6. The document.
  Session* session = host_.currentSession();
  if (!session) return;

  // Tempo-derived values: taken whole from one tempo, or the previous
  // buffer's when a tempo change is being applied right now.
  {
    const uint64_t version = s.tempoGate_.readBegin();
    const int64_t step = s.framesPerStep_.load(R);
    const int64_t sub = s.framesPerSub_.load(R);
    const int64_t updating = s.framesPerStepUpdating_.load(R);
    if (s.tempoGate_.readValid(version)) {
      cachedFramesPerStep_ = step;
      cachedFramesPerSub_ = sub;
      cachedFramesPerStepUpdating_ = updating;
    }
  }
  const int64_t L = cachedFramesPerStep_;
  const int64_t subLen = cachedFramesPerSub_;

  // 7. Frame counting.
  if (s.isStarting_.load(R)) {
    // 7.1 First buffer of a run: step 0 starts at its first frame.
    s.readFramesCount_.store(F, R);
    s.readFramesCountByStep_.store(F, R);
    s.isStarting_.store(false, R);
    // This branch and the next leave nextStepFrameIndex_ alone, so section 10 acts on the value it
    // held before this buffer.
    emit(Event::SubStep);
  } else if (host_.iaaStatus() == 1) {
    // 7.2 Alignment to the inter-app host's timeline.
    host_.setIaaStatus(3);
    // The position is rebuilt from the offset alone. With steps of 6,000 frames and sub-steps of
    // 2,000, an offset of 50,000 gives 8 whole steps, 2,000 frames into the step, and sub-step 25
    // % 3 = 1; a 16-step pattern then stands at step 8.
    const double offset = host_.iaaFramesOffset();
    const int64_t rfc = static_cast<int64_t>(offset);
    s.readFramesCount_.store(rfc, R);
    const float byStep = L > 0 ? std::fmod(static_cast<float>(offset), static_cast<float>(L)) : 0.0f;
    s.readFramesCountByStep_.store(std::isfinite(byStep) ? static_cast<int64_t>(byStep) : 0, R);
    s.isStarting_.store(false, R);
    const int64_t steps = L != 0 ? rfc / L : 0;
    const int64_t subs = subLen != 0 ? rfc / subLen : 0;
    s.readStepsCount_.store(steps, R);
    s.readSubsCount_.store(subs, R);
    const int64_t count =
        session->getPatternStepCount(static_cast<int>(Sequencer::clampPattern(s.currentPatternIndex())));
    s.currentStepIndex_.store(count > 0 ? steps % count : 0, R);
    s.currentSubIndex_.store(subs % 3, R);
    emit(Event::SubStep);
  } else {
    // 7.3 Step boundary. Even steps are lengthened by the swing; the odd step
    // after one ends on the next multiple of the step length.
    const float sw = s.swing_.load(R);
    const bool even = (s.currentStepIndex_.load(R) % 2) == 0;
    // With L = 6,000 and a swing of 0.5 step 0 ends at 9,000 and step 1 at 6,000 + 6,000 = 12,000,
    // so the pair keeps its length and the swing does not add up over a run.
    const double u = (sw > 0.0f && even) ? static_cast<double>(static_cast<float>(
                                               static_cast<double>(L) * (1.0 + static_cast<double>(sw))))
                                         : static_cast<double>(L);
    const bool updating = s.isUpdating_.load(R);
    const int64_t Lp = updating ? cachedFramesPerStepUpdating_ : L;
    const int64_t rfc = s.readFramesCount_.load(R);
    const int64_t rsc = s.readStepsCount_.load(R);
    // Exact integer-valued arithmetic in double: the boundary stays on whole
    // multiples of the step length however long the run.
    if (static_cast<double>(rfc + F) > u + static_cast<double>(rsc) * static_cast<double>(Lp)) {
      // Frame within this buffer where the step starts. With the boundary at 9,000, 8,704 frames
      // read and F = 512, the step starts at frame 296 and 216 of its frames are already in this
      // buffer. A boundary exactly at the buffer's end is left to the next buffer, as its frame 0.
      const int64_t at = static_cast<int64_t>(u + static_cast<double>(rsc) * static_cast<double>(L) -
                                              static_cast<double>(rfc));
      s.nextStepFrameIndex_.store(at, R);
      s.readStepsCount_.store(rsc + 1, R);
      s.currentStepIndex_.fetch_add(1, R);
      s.readFramesCountByStep_.store(F - at, R);
      if (updating) {
        // Steps counted at the old length must not be multiplied by the new one, so both counts
        // restart here; the addition below then leaves readFramesCount_ at F.
        s.readStepsCount_.store(0, R);
        s.readFramesCount_.store(0, R);
        s.isUpdating_.store(false, R);
      }
    } else {
      s.readFramesCountByStep_.fetch_add(F, R);
      // -1 means that no step starts in this buffer, and section 10 returns on it.
      s.nextStepFrameIndex_.store(-1, R);
    }
    s.readFramesCount_.fetch_add(F, R);
  }

  // 8.
  s.isStarting_.store(false, R);

  // 9. Sub-step.
  {
    const int32_t byStep = static_cast<int32_t>(s.readFramesCountByStep_.load(R));
    const int64_t q = subLen != 0 ? byStep / subLen : 0;
    // A step has sub-steps 0 to 2. A swung step can run past three sub-step lengths, and the
    // surplus counts as 0: with 2,000-frame sub-steps, 6,500 frames give 3, stored as 0.
    if (q != s.currentSubIndex_.load(R)) s.currentSubIndex_.store(q > 2 ? 0 : q, R);
  }

  // 10. A step starts in this buffer.
  if (s.nextStepFrameIndex_.load(R) == -1) return;
  if (!exporting && host_.midiStatus() == 1) host_.setMidiStatus(3);

  const bool countdown = s.countdownIsRunning_.load(R);
  auto stepCountOf = [session](int64_t p) {
    return static_cast<int64_t>(session->getPatternStepCount(static_cast<int>(Sequencer::clampPattern(p))));
  };
  if (!countdown) {
    // 10.2 Pending length change.
    const bool to16 = s.patternSwitchingTo16Steps_.load(R);
    const bool to32 = s.patternSwitchingTo32Steps_.load(R);
    if (to16 || to32) {
      const int p = static_cast<int>(Sequencer::clampPattern(s.currentPatternIndex()));
      if (to16) {
        session->setPatternStepCount(p, 16);
        // Keeps the place within the page: step 20 becomes 4. Step 32, the end of a 32-step
        // pattern, becomes 16, which section 10.3 then wraps to 0.
        if (s.currentStepIndex_.load(R) >= 16) s.currentStepIndex_.fetch_sub(16, R);
      } else {
        session->setPatternStepCount(p, 32);
      }
      if (!exporting) {
        emit(Event::MaxSteps);
        emit(Event::CurrentPattern);
      }
      s.patternSwitchingTo16Steps_.store(false, R);
      s.patternSwitchingTo32Steps_.store(false, R);
    }
    // Pending pattern change.
    if (s.patternSwitching_.load(R)) {
      const int64_t step = s.currentStepIndex_.load(R);
      // The change waits for the end of the current pattern or for the chosen step, whichever
      // comes first.
      if (step >= stepCountOf(s.currentPatternIndex()) || step == s.patternSwitchStepIndex_.load(R)) {
        s.patternSwitching_.store(false, R);
        s.currentPatternIndex_.store(Sequencer::clampPattern(s.nextPatternIndex_.load(R)), R);
        // A step that the new pattern also has is kept, so a change at step 10 goes on at step 10;
        // otherwise it starts at 0.
        if (step >= stepCountOf(s.currentPatternIndex())) s.currentStepIndex_.store(0, R);
        if (!exporting) {
          emit(Event::MaxSteps);
          emit(Event::CurrentPattern);
        }
      }
    }
  }

  // 10.3 End of the pattern.
  const int64_t limit = countdown ? 16 : stepCountOf(s.currentPatternIndex());
  if (static_cast<int32_t>(s.currentStepIndex_.load(R)) >= limit) {
    const int64_t old = s.currentPatternIndex();
    const int oldPages = pagesOf(stepCountOf(old));
    int newPages = oldPages;
    if (!countdown) {
      // A requested jump in the timeline goes before the song's own next entry, and is used up
      // here.
      if (s.timelineSwitching_.load(R) != 0) {
        s.currentPatternIndex_.store(Sequencer::clampPattern(s.nextPatternIndex_.load(R)), R);
        s.currentSongIndex_.store(Sequencer::clampSong(s.nextSongIndex_.load(R)), R);
        s.timelineSwitching_.store(0, R);
      } else if (s.songMode_.load(R) == 1) {
        const int64_t next = s.currentSongIndex_.load(R) + 1;
        if (next < session->getSongCount()) {
          s.currentSongIndex_.store(next, R);
          s.currentPatternIndex_.store(
              Sequencer::clampPattern(session->getSongPatternIndexAtIndex(static_cast<int>(next))), R);
        } else {
          s.currentPatternIndex_.store(Sequencer::clampPattern(session->getSongPatternIndexAtIndex(0)), R);
          s.currentSongIndex_.store(0, R);
          // The song has already gone back to its first entry: the stop is only queued, and takes
          // effect when the main thread drains the event.
          if (s.loopMode_.load(R) == 0 && !exporting) emit(Event::StopSequencer);
        }
      }
      if (s.currentPatternIndex() != old) newPages = pagesOf(stepCountOf(s.currentPatternIndex()));
    }
    s.currentStepIndex_.store(0, R);
    if (!exporting && !countdown) {
      const bool changed = s.currentPatternIndex() != old;
      // In song mode the event goes out even when the next entry uses the same pattern, because
      // the song position may have moved.
      if (s.songMode_.load(R) != 0 || changed) {
        if (newPages != oldPages) emit(Event::MaxSteps);
        emit(Event::CurrentPattern);
      }
    }
    s.countdownIsRunning_.store(false, R);
  }

  // 10.4 The render tells only the stage.
  emit(exporting ? Event::RenderedStep : Event::Timer);
}

// Main-thread end of the queue that emit() fills: listeners run here rather than in tick(), and so
// does stop(), which keeps both off the render thread.
size_t AESequencer::drainEvents() {
  return events_.drain([this](Event e) {
    switch (e) {
      case Event::SubStep: seq_.post(EngineNotifications::kUpdateSubStep); break;
      case Event::Timer: seq_.post(EngineNotifications::kUpdateSequencerTimer); break;
      case Event::RenderedStep: seq_.post(EngineNotifications::kOfflineRenderStep); break;
      case Event::CurrentPattern: seq_.post(EngineNotifications::kUpdateCurrentPattern); break;
      case Event::MaxSteps: seq_.post(EngineNotifications::kUpdateMaxSteps); break;
      case Event::StopSequencer: seq_.stop(); break;
    }
  });
}
