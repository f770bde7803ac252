// glimmerbox-likeness <ours.png> <reference.png>: how close our drawing of a
// metafile comes to another renderer's picture of it, as one structural
// similarity figure (SSIM, 1 = alike) on a line `ssim <value>`.
//
// Both pictures are laid on white, trimmed to their drawing (the border that
// has the corners' colour goes), scaled to the reference's trimmed size (at
// most 512 pixels on the long side) and compared in grey levels with the
// usual 11 x 11 Gaussian window (sigma 1.5, K1 0.01, K2 0.03, L 255). Fonts
// and anti-aliasing differ between renderers, so the figure says how near a
// drawing is, not whether it is right.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kLongestSide = 512;
constexpr int kWindow = 11;
constexpr double kSigma = 1.5;
// Channel difference still counted as the border's colour.
constexpr int kBorderTolerance = 16;

int fail(const QString& reason) {
    std::fprintf(stderr, "glimmerbox-likeness: %s\n", qPrintable(reason));
    return 1;
}

// The picture laid on white, so transparent parts read as paper.
QImage onWhite(const QImage& picture) {
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kBorderTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kBorderTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kBorderTolerance;
}

// The colour most corners share: the paper around the drawing.
QRgb borderColour(const QImage& picture) {
    const int right = picture.width() - 1;
    const int bottom = picture.height() - 1;
    const std::array<QRgb, 4> corners{picture.pixel(0, 0), picture.pixel(right, 0),
                                      picture.pixel(0, bottom), picture.pixel(right, bottom)};
    QRgb best = corners[0];
    int bestCount = 0;
    for (const QRgb c : corners) {
        const auto count = std::count_if(corners.begin(), corners.end(),
                                         [c](QRgb other) { return near(c, other); });
        if (count > bestCount) {
            best = c;
            bestCount = int(count);
        }
    }
    return best;
}

// The smallest rectangle holding every pixel unlike the border; the whole
// picture when it is all border (a blank drawing is still compared).
QRect drawingRect(const QImage& picture) {
    const QRgb border = borderColour(picture);
    int left = picture.width();
    int top = picture.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (near(row[x], border))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return picture.rect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QSize commonSize(QSize reference) {
    const int longest = std::max(reference.width(), reference.height());
    if (longest <= kLongestSide)
        return reference;
    return reference.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio);
}

// Grey levels 0..255 (ITU-R BT.601 weights), row by row.
std::vector<double> grey(const QImage& picture) {
    std::vector<double> out;
    out.reserve(std::size_t(picture.width()) * std::size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            out.push_back(0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]));
    }
    return out;
}

// The window's weights, summing to 1; the 2-D window is their outer product.
std::array<double, kWindow> gaussian() {
    std::array<double, kWindow> w{};
    double sum = 0;
    for (int i = 0; i < kWindow; ++i) {
        const double d = i - kWindow / 2;
        w[std::size_t(i)] = std::exp(-d * d / (2 * kSigma * kSigma));
        sum += w[std::size_t(i)];
    }
    for (double& v : w)
        v /= sum;
    return w;
}

// Weighted local means of `values` (width x height) over every position where
// the whole window fits: (width - 10) x (height - 10) values.
std::vector<double> filtered(const std::vector<double>& values, int width, int height) {
    const auto w = gaussian();
    const int outW = width - kWindow + 1;
    const int outH = height - kWindow + 1;
    std::vector<double> across(std::size_t(outW) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < outW; ++x) {
            double s = 0;
            for (int i = 0; i < kWindow; ++i)
                s += w[std::size_t(i)] *
                     values[std::size_t(y) * std::size_t(width) + std::size_t(x + i)];
            across[std::size_t(y) * std::size_t(outW) + std::size_t(x)] = s;
        }
    std::vector<double> out(std::size_t(outW) * std::size_t(outH));
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            double s = 0;
            for (int i = 0; i < kWindow; ++i)
                s += w[std::size_t(i)] *
                     across[std::size_t(y + i) * std::size_t(outW) + std::size_t(x)];
            out[std::size_t(y) * std::size_t(outW) + std::size_t(x)] = s;
        }
    return out;
}

// Mean structural similarity of two grey pictures of the same size.
double ssim(const std::vector<double>& a, const std::vector<double>& b, int width, int height) {
    constexpr double L = 255;
    constexpr double C1 = (0.01 * L) * (0.01 * L);
    constexpr double C2 = (0.03 * L) * (0.03 * L);
    std::vector<double> aa(a.size()), bb(a.size()), ab(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        aa[i] = a[i] * a[i];
        bb[i] = b[i] * b[i];
        ab[i] = a[i] * b[i];
    }
    const auto muA = filtered(a, width, height);
    const auto muB = filtered(b, width, height);
    const auto meanAA = filtered(aa, width, height);
    const auto meanBB = filtered(bb, width, height);
    const auto meanAB = filtered(ab, width, height);
    double sum = 0;
    for (std::size_t i = 0; i < muA.size(); ++i) {
        const double varA = meanAA[i] - muA[i] * muA[i];
        const double varB = meanBB[i] - muB[i] * muB[i];
        const double cov = meanAB[i] - muA[i] * muB[i];
        sum += ((2 * muA[i] * muB[i] + C1) * (2 * cov + C2)) /
               ((muA[i] * muA[i] + muB[i] * muB[i] + C1) * (varA + varB + C2));
    }
    return sum / double(muA.size());
}

std::optional<QImage> trimmed(const QString& path, QString& reason) {
    QImage picture(path);
    if (picture.isNull()) {
        reason = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    const QImage paper = onWhite(picture);
    return paper.copy(drawingRect(paper));
}

} // namespace

int main(int argc, char** argv) {
    // Reading PNGs and laying them on white needs no application object, so
    // no display platform is started.
    if (argc != 3) {
        std::fprintf(stderr, "usage: glimmerbox-likeness <ours.png> <reference.png>\n");
        return 1;
    }
    QString reason;
    const std::optional<QImage> ours = trimmed(QString::fromLocal8Bit(argv[1]), reason);
    if (!ours)
        return fail(reason);
    const std::optional<QImage> reference = trimmed(QString::fromLocal8Bit(argv[2]), reason);
    if (!reference)
        return fail(reason);

    const QSize size = commonSize(reference->size());
    if (size.width() < kWindow || size.height() < kWindow)
        return fail(QStringLiteral("the reference's drawing is %1 x %2 pixels, smaller than the "
                                   "%3 x %3 comparison window")
                        .arg(reference->width())
                        .arg(reference->height())
                        .arg(kWindow));
    const auto scaled = [size](const QImage& picture) {
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    };
    const double value =
        ssim(grey(scaled(*ours)), grey(scaled(*reference)), size.width(), size.height());
    std::printf("ssim %.4f\n", value);
    return 0;
}
