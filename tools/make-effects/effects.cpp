#include "effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pekemaru::effects {

namespace {

// Sound built in floating point, then scaled once to 16 bits.
using Signal = std::vector<double>;

Signal silence(double seconds) {
    return Signal(static_cast<std::size_t>(seconds * sampleRate), 0.0);
}

double timeOf(std::size_t i) {
    return static_cast<double>(i) / sampleRate;
}

double sine(double frequency, double t) {
    return std::sin(2 * std::numbers::pi * frequency * t);
}

// A struck note: partials (ratio to the fundamental, loudness) dying away exponentially,
// each faster the higher it is, after an attack of a few milliseconds.
struct Partial {
    double ratio;
    double level;
};

void addStruckNote(Signal& signal, double start, double frequency, double decaySeconds,
                   std::initializer_list<Partial> partials, double level) {
    constexpr double attack = 0.004;
    const auto first = static_cast<std::size_t>(start * sampleRate);
    for (std::size_t i = first; i < signal.size(); ++i) {
        const double t = timeOf(i - first);
        const double rise = std::min(1.0, t / attack);
        double value = 0;
        for (const Partial& p : partials) {
            value += p.level * std::exp(-t * p.ratio / decaySeconds) * sine(frequency * p.ratio, t);
        }
        signal[i] += level * rise * value;
    }
}

// A buzz: a band-limited sawtooth (harmonics falling as 1/n) with soft edges.
void addBuzz(Signal& signal, double start, double seconds, double frequency, double level) {
    constexpr double edge = 0.015;
    constexpr int harmonics = 14;
    const auto first = static_cast<std::size_t>(start * sampleRate);
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t i = 0; i < count && first + i < signal.size(); ++i) {
        const double t = timeOf(i);
        const double envelope = std::min({1.0, t / edge, (seconds - t) / edge});
        double value = 0;
        for (int n = 1; n <= harmonics; ++n)
            value += sine(frequency * n, t) / n;
        signal[first + i] += level * envelope * value;
    }
}

// Fades the last `seconds` out, then scales the whole to a peak of half of full scale.
std::vector<std::int16_t> finish(Signal signal, double fadeSeconds) {
    const auto fade = std::min(signal.size(), static_cast<std::size_t>(fadeSeconds * sampleRate));
    for (std::size_t i = 0; i < fade; ++i) {
        signal[signal.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    double peak = 0;
    for (const double v : signal)
        peak = std::max(peak, std::abs(v));
    const double scale = peak > 0 ? 0.5 * 32767 / peak : 0;
    std::vector<std::int16_t> samples(signal.size());
    std::transform(signal.begin(), signal.end(), samples.begin(),
                   [&](double v) { return static_cast<std::int16_t>(std::lround(v * scale)); });
    return samples;
}

}  // namespace

std::vector<std::int16_t> newQuestionChime() {
    Signal signal = silence(0.8);
    const std::initializer_list<Partial> bell = {{1.0, 1.0}, {2.0, 0.25}, {3.01, 0.08}};
    addStruckNote(signal, 0.00, 1318.5, 0.35, bell, 1.0);  // E6
    addStruckNote(signal, 0.18, 1046.5, 0.40, bell, 1.0);  // C6
    return finish(std::move(signal), 0.05);
}

std::vector<std::int16_t> rightAnswerSound() {
    Signal signal = silence(0.65);
    const std::initializer_list<Partial> bright = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.15}};
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};  // C6 E6 G6 C7
    for (std::size_t n = 0; n < std::size(notes); ++n) {
        const bool last = n + 1 == std::size(notes);
        addStruckNote(signal, 0.07 * static_cast<double>(n), notes[n], last ? 0.30 : 0.12, bright,
                      last ? 1.0 : 0.8);
    }
    return finish(std::move(signal), 0.05);
}

std::vector<std::int16_t> wrongAnswerBuzz() {
    Signal signal = silence(0.7);
    addBuzz(signal, 0.00, 0.26, 130.8, 1.0);  // C3
    addBuzz(signal, 0.34, 0.34, 110.0, 1.0);  // A2
    return finish(std::move(signal), 0.02);
}

}  // namespace pekemaru::effects
