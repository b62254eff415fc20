#pragma once
// Readings and B-scans shaped like a gauge's, for the graph tests.

#include "data/Measurement.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "platform/ByteIO.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace graphtest {

// A full-wave rectified A-scan of 10 mm of steel at 5920 m/s: the probe's initial pulse, the
// back-wall echo at 3378 ns and its repeat at twice that, over a little noise; 640 samples over
// 10134 ns (30 mm).
inline Measurement SampleAScan()
{
    Measurement m;
    m.units = UNITS_METRIC;
    m.velocity = 5920;
    m.resolution = RESOLUTION_HIGH;
    m.valid = MEASUREMENT_VALID;
    m.echoTime = 3378;
    m.ascanSpan = 10134;
    m.nSamples = 640;
    m.redLineTime = 1000;
    m.markers[0] = {3378, 200};
    m.markers[2] = {6756, 120};
    std::uint32_t seed = 12345;
    for (int i = 0; i < 640; ++i) {
        const double t = i * 10134.0 / 640.0;
        seed = seed * 1103515245u + 12345u;
        double v = 4.0 + static_cast<double>((seed >> 16) % 6);
        auto burst = [t](double at, double amplitude, double width) {
            const double d = t - at;
            return amplitude * std::exp(-(d * d) / (width * width)) *
                   std::fabs(std::cos(2 * 3.14159265358979 * 0.005 * d));
        };
        v += t < 700 ? 240.0 * std::exp(-t / 180.0) * std::fabs(std::cos(0.02 * t)) : 0.0;
        v += burst(3378, 230, 70) + burst(6756, 120, 90);
        m.samples[i] = static_cast<std::uint8_t>(std::min(255.0, v));
    }
    return m;
}

inline SurveyMPoint SamplePoint(const char *name, const Measurement &m)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    platform::copyText(p.name, name);
    p.measurement = m;
    return p;
}

// A metric B-scan of `n` readings over 12.5 s whose thickness steps down from 10 mm.
inline SurveyBScan SampleBScan(int n = 50)
{
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    platform::copyText(b.name, "Scan 1");
    b.units = UNITS_METRIC;
    b.velocity = 5920;
    b.scanTime = 12500;
    b.rangeThickness = 25.0;
    b.minThicknessTime = 3378;
    b.points = std::make_shared<std::vector<Measurement>>();
    for (int i = 0; i < n; ++i) {
        Measurement m;
        m.units = UNITS_METRIC;
        m.velocity = 5920;
        m.resolution = RESOLUTION_HIGH;
        m.echoTime = 3378 - 10 * (i % 20);
        b.points->push_back(m);
    }
    b.nPoints = n;
    return b;
}

} // namespace graphtest
