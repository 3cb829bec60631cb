/*
 * Builds five 720 x 576 RGB888 test pictures from fixed seeds, so every run gets the same pixels.
 * The photo comes from two fractal-noise fields: one splits sky from hills and shades the hills,
 * the other adds cloud and texture. The grainy picture is the photo with strong per-channel noise
 * added on top. The logo and the text page are drawn with QPainter, and the noise picture is made
 * of random bytes. benchPictures calls all five generators on each call and returns them in a
 * fixed order.
 */
#include "benchpictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

namespace {

// kWidth and kHeight fix every picture at 720 x 576; the noise fields are indexed as y * kWidth +
// x and hold exactly kWidth * kHeight values.
constexpr int kWidth = 720;
constexpr int kHeight = 576;

// Smooth noise: a random grid of the given cell size, interpolated with
// a smoothstep, summed over octaves with halving amplitude.
std::vector<double> fractalNoise(std::mt19937 &random, int octaves)
{
    std::vector<double> sum(size_t(kWidth) * kHeight, 0.0);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    double amplitude = 1.0;
    // The cell size starts at 256 and halves each octave, and the amplitude is multiplied by 0.7
    // each time. With 9 octaves the cells go 256, 128, ..., 1, and the cell >= 1 test ends the
    // loop before the size reaches 0.
    for (int o = 0, cell = 256; o < octaves && cell >= 1; ++o, cell /= 2, amplitude *= 0.7) {
        // The grid has two extra points per axis because x0 + 1 is read. For cell 256, gw = 720 /
        // 256 + 2 = 4, while x0 reaches at most 2.
        const int gw = kWidth / cell + 2;
        const int gh = kHeight / cell + 2;
        std::vector<double> grid(size_t(gw) * gh);
        for (double &g : grid)
            g = uniform(random);
        for (int y = 0; y < kHeight; ++y) {
            const double fy = double(y) / cell;
            const int y0 = int(fy);
            double ty = fy - y0;
            // This is the smoothstep 3t² - 2t³; t = 0.25 becomes 0.15625.
            ty = ty * ty * (3 - 2 * ty);
            for (int x = 0; x < kWidth; ++x) {
                const double fx = double(x) / cell;
                const int x0 = int(fx);
                double tx = fx - x0;
                tx = tx * tx * (3 - 2 * tx);
                const double a = grid[size_t(y0) * gw + x0];
                const double b = grid[size_t(y0) * gw + x0 + 1];
                const double c = grid[size_t(y0 + 1) * gw + x0];
                const double d = grid[size_t(y0 + 1) * gw + x0 + 1];
                sum[size_t(y) * kWidth + x] += amplitude * ((a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty);
            }
        }
    }
    return sum;
}

QImage photo()
{
    // The height field, the texture field and the grain all draw from this one engine in this
    // order. Changing the order or the number of draws changes every picture.
    std::mt19937 random(20240601);
    const std::vector<double> height = fractalNoise(random, 9);
    const std::vector<double> texture = fractalNoise(random, 9);
    // Sensor grain, as every photo has.
    std::normal_distribution<double> grain(0.0, 3.0);
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar *row = image.scanLine(y);
        const double horizon = 0.35 * kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double h = height[size_t(y) * kWidth + x];
            const double t = texture[size_t(y) * kWidth + x];
            double r, g, b;
            // The horizon lies at 201.6 rows and is moved by up to about 40 rows by the height
            // field, which gives the hills an uneven outline.
            if (y < horizon + 40 * h) {
                // Sky with clouds.
                const double cloud = std::clamp(t * 1.5 + 0.2, 0.0, 1.0);
                r = 90 + 100 * cloud + 40.0 * y / horizon;
                g = 140 + 90 * cloud + 30.0 * y / horizon;
                b = 220 + 30 * cloud;
            } else {
                // Hills: grass, rock and shade from the height field.
                const double shade = 0.6 + 0.5 * h;
                r = (70 + 80 * t) * shade;
                g = (110 + 60 * t + 40 * h) * shade;
                b = (40 + 30 * t) * shade;
            }
            // There is one draw per pixel, and the same value is added to all three channels.
            const double n = grain(random);
            // Clamping before the cast keeps values outside 0 to 255 from wrapping around.
            row[3 * x] = uchar(std::clamp(r + n, 0.0, 255.0));
            row[3 * x + 1] = uchar(std::clamp(g + n, 0.0, 255.0));
            row[3 * x + 2] = uchar(std::clamp(b + n, 0.0, 255.0));
        }
    }
    return image;
}

QImage flatLogo()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 80));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient band runs from y = 380 to the bottom edge, since 380 + 196 = 576.
    QLinearGradient band(0, 380, 0, 576);
    band.setColorAt(0, QColor(10, 20, 80));
    band.setColorAt(1, QColor(200, 120, 0));
    p.fillRect(0, 380, kWidth, 196, band);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 0));
    p.drawEllipse(QPointF(150, 200), 90, 90);
    p.setBrush(QColor(220, 30, 30));
    p.drawRect(420, 110, 200, 120);
    p.setPen(Qt::white);
    // If the DejaVu fonts are not installed, Qt substitutes other fonts, so the drawn text can
    // differ between machines.
    QFont big(QStringLiteral("DejaVu Sans"), 72, QFont::Bold);
    p.setFont(big);
    p.drawText(QRect(0, 260, kWidth, 120), Qt::AlignCenter, QStringLiteral("DBOX2"));
    QFont small(QStringLiteral("DejaVu Sans"), 16);
    p.setFont(small);
    p.drawText(QRect(0, 400, kWidth, 40), Qt::AlignCenter, QStringLiteral("Neutrino - Willkommen"));
    return image;
}

QImage textPage()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
    const QString words = QStringLiteral(
        "Sender Kanal Bouquet Transponder 11.836 GHz H 27500 3/4 DVB-S ARD ZDF Das Erste ");
    const QColor colours[] = {Qt::black, QColor(0, 0, 160), QColor(160, 0, 0), QColor(0, 110, 0)};
    // Lines come every 11 pixels from y = 10, which gives 52 lines. Each line starts line % 40
    // characters into the doubled words, so consecutive lines are shifted against each other.
    for (int line = 0, y = 10; y < kHeight; ++line, y += 11) {
        p.setPen(colours[line % 4]);
        p.drawText(4, y, (words + words).mid(line % 40, 130));
    }
    return image;
}

// The photo under heavy sensor noise, as from a dark scene or an old scan:
// more detail than the lower budgets hold, though not pure noise.
QImage grainy()
{
    QImage image = photo();
    // The grain uses its own seed, so it does not change the photo it is added to.
    std::mt19937 random(99);
    std::normal_distribution<double> grain(0.0, 24.0);
    for (int y = 0; y < kHeight; ++y) {
        uchar *row = image.scanLine(y);
        // Each byte, and so each channel, gets its own draw with a standard deviation of 24,
        // against 3 for the photo's grain.
        for (int i = 0; i < kWidth * 3; ++i)
            row[i] = uchar(std::clamp(row[i] + grain(random), 0.0, 255.0));
    }
    return image;
}

QImage noise()
{
    std::mt19937 random(7);
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar *row = image.scanLine(y);
        for (int i = 0; i < kWidth * 3; ++i)
            row[i] = uchar(random() & 0xFF);
    }
    return image;
}

} // namespace

QList<BenchPicture> benchPictures()
{
    return {
        {QStringLiteral("photo"), photo()},
        {QStringLiteral("logo"), flatLogo()},
        {QStringLiteral("text"), textPage()},
        {QStringLiteral("grainy"), grainy()},
        {QStringLiteral("noise"), noise()},
    };
}
