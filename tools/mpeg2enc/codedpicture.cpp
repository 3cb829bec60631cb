/*
 * Assembles and tunes MPEG pictures coded one slice per macroblock row. CodedPicture sums bytes
 * and distortion over its rows and joins them into a stream, renumbering each slice start code by
 * row. fillBudget mixes rows taken from several encodings of the same picture. For each row it
 * builds a lower convex hull of bytes against distortion, then greedily spends the byte budget
 * where distortion falls fastest. setHeaderFields patches the sequence and group-of-pictures
 * headers in the finished stream.
 */
#include "tools/mpeg2enc/codedpicture.h"

#include <algorithm>
#include <cmath>

namespace {

// Overwrites bits in place, most significant first, starting bitPos bits into bytes; nothing is
// appended, so the bytes must already exist.
struct BitWriter
{
    std::vector<uint8_t> &bytes;
    size_t bitPos;
    void put(int count, unsigned value)
    {
        for (int i = count - 1; i >= 0; --i, ++bitPos) {
            // Bit 0 of a byte is its 0x80 bit: bitPos 10 touches byte 1 with mask 0x20.
            const uint8_t mask = uint8_t(0x80u >> (bitPos % 8));
            if ((value >> i) & 1u)
                bytes[bitPos / 8] |= mask;
            else
                bytes[bitPos / 8] &= uint8_t(~mask);
        }
    }
};

} // namespace

size_t CodedPicture::bytes() const
{
    size_t total = headers.size();
    for (const CodedRow &row : rows)
        total += row.slice.size();
    return total;
}

double CodedPicture::distortion() const
{
    double total = 0;
    for (const CodedRow &row : rows)
        total += row.distortion;
    return total;
}

std::vector<uint8_t> CodedPicture::stream() const
{
    std::vector<uint8_t> out;
    out.reserve(bytes() + 4);
    out.insert(out.end(), headers.begin(), headers.end());
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t at = out.size();
        out.insert(out.end(), rows[r].slice.begin(), rows[r].slice.end());
        // Byte 3 of a start code is the slice's vertical position, so each copied slice gets r + 1
        // whatever code it carried: the third row gets 0x03.
        out[at + 3] = uint8_t(r + 1);
    }
    return out;
}

CodedPicture fillBudget(const CodedPicture &base, const std::vector<const CodedPicture *> &candidates,
                        double budget)
{
    struct Point
    {
        double bytes;
        double distortion;
        const CodedRow *row;
    };
    const size_t rows = base.rows.size();
    std::vector<std::vector<Point>> hulls(rows);
    double total = double(base.headers.size());
    for (size_t r = 0; r < rows; ++r) {
        // The base row is always one of the points, so no hull is empty; a candidate with a
        // different row count is skipped.
        std::vector<Point> points{{double(base.rows[r].slice.size()), base.rows[r].distortion, &base.rows[r]}};
        for (const CodedPicture *c : candidates) {
            if (c->rows.size() == rows)
                points.push_back({double(c->rows[r].slice.size()), c->rows[r].distortion, &c->rows[r]});
        }
        std::sort(points.begin(), points.end(), [](const Point &a, const Point &b) {
            return a.bytes < b.bytes || (a.bytes == b.bytes && a.distortion < b.distortion);
        });
        std::vector<Point> &hull = hulls[r];
        for (const Point &p : points) {
            // The points are sorted by bytes and a point only enters if it lowers distortion, so
            // along each hull bytes grow and distortion falls.
            if (!hull.empty() && p.distortion >= hull.back().distortion)
                continue;   // more bytes for no better picture
            // Drop points above the line from their left neighbour to p.
            while (hull.size() >= 2) {
                const Point &a = hull[hull.size() - 2];
                const Point &b = hull.back();
                // The slopes are compared cross-multiplied: b stays only if the fall from a to b
                // is steeper than the fall from a to p. This keeps the hull convex, so each later
                // step buys less.
                if ((b.distortion - a.distortion) * (p.bytes - a.bytes) < (p.distortion - a.distortion) * (b.bytes - a.bytes))
                    break;
                hull.pop_back();
            }
            hull.push_back(p);
        }
        // Every row starts at its cheapest hull point; total is the byte count of that starting
        // mix, headers included.
        total += hull.front().bytes;
    }

    std::vector<size_t> at(rows, 0);
    for (;;) {
        // Each pass takes the one step, among all rows, that saves the most distortion per extra
        // byte while total stays within the budget. A step saving 600 for 20 bytes (slope 30)
        // beats one saving 900 for 60 (slope 15). Starting bestSlope at 0 means only steps that
        // lower distortion count.
        double bestSlope = 0;
        size_t best = rows;
        for (size_t r = 0; r < rows; ++r) {
            if (at[r] + 1 >= hulls[r].size())
                continue;
            const Point &now = hulls[r][at[r]];
            const Point &next = hulls[r][at[r] + 1];
            if (total - now.bytes + next.bytes > budget)
                continue;
            const double slope = (now.distortion - next.distortion) / (next.bytes - now.bytes);
            if (slope > bestSlope) {
                bestSlope = slope;
                best = r;
            }
        }
        if (best == rows)
            break;
        total += hulls[best][at[best] + 1].bytes - hulls[best][at[best]].bytes;
        ++at[best];
    }

    double distortion = 0;
    for (size_t r = 0; r < rows; ++r)
        distortion += hulls[r][at[r]].distortion;
    // The cheapest mix can already exceed the budget, and a mix no better than base gains nothing;
    // base is returned in both cases.
    if (total > budget || distortion >= base.distortion())
        return base;
    CodedPicture filled;
    filled.headers = base.headers;
    filled.rows.reserve(rows);
    for (size_t r = 0; r < rows; ++r)
        filled.rows.push_back(*hulls[r][at[r]].row);
    return filled;
}

void setHeaderFields(std::vector<uint8_t> &stream, const EncoderParameters &p, long long timeCode)
{
    // The bit-rate field counts units of 400 bit/s, rounded up: 1000100 gives 2501.
    const unsigned bitRateField = unsigned(std::ceil(p.bitRate / 400.0));
    // Time code fields as libavcodec writes them: frames counted at the
    // rounded frame rate, no drop-frame counting.
    const long long fps = (p.frameRateNum() + p.frameRateDen() / 2) / p.frameRateDen();
    // The whole stream is scanned for start codes; i + 12 keeps the 8 bytes written after a 4-byte
    // code inside the stream.
    for (size_t i = 0; i + 12 <= stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1)
            continue;
        if (stream[i + 3] == 0xB3) {
            BitWriter w{stream, (i + 4) * 8};
            w.put(12, unsigned(p.width));
            w.put(12, unsigned(p.height));
            w.put(4, unsigned(p.aspectCode));
            w.put(4, unsigned(p.frameRateCode));
            w.put(18, bitRateField);
            w.put(1, 1);   // marker bit
            w.put(10, unsigned(p.vbvBufferSize));
            w.put(1, unsigned(p.constrainedParameters));
            // The loop moves past the rewritten header, so its bytes are not mistaken for a start
            // code.
            i += 11;
        } else if (stream[i + 3] == 0xB8) {
            BitWriter w{stream, (i + 4) * 8};
            w.put(1, 0);   // drop-frame flag
            // At 25 frames a second, time code 90125 gives 1 hour, 0 minutes, 5 seconds and frame
            // 0.
            w.put(5, unsigned((timeCode / (fps * 3600)) % 24));
            w.put(6, unsigned((timeCode / (fps * 60)) % 60));
            w.put(1, 1);   // marker bit
            w.put(6, unsigned((timeCode / fps) % 60));
            w.put(6, unsigned(timeCode % fps));
            w.put(1, 1);   // closed GOP: every picture is intra coded
            w.put(1, 0);   // broken link
            i += 7;
        }
    }
}
