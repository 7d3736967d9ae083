// Helpers of the spectrogram tests: a plain reading of a CEF file's records (independent of the
// readers under test), the pixel of a time and energy on the spectrogram's page, and the colour
// the colour scale gives a value.
#pragma once

#include "Vuqplot.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <vector>

namespace spectrotest {

// The variables and records of a CEF file as text: each variable's values of one record by name.
class CefTable {
public:
    explicit CefTable(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromLatin1(f.readAll());
        const qsizetype dataAt = text.indexOf(QLatin1String("DATA_UNTIL"));
        const QStringList head = text.left(dataAt).split(QLatin1Char('\n'));
        QString current;
        for (const QString& raw : head) {
            const QString line = raw.trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("START_VARIABLE")) {
                current = value;
                names_.push_back(value);
                counts_.push_back(1);
            } else if (key == QLatin1String("SIZES") && !current.isEmpty()) {
                int n = 1;
                for (const QString& s : value.split(QLatin1Char(',')))
                    n *= s.trimmed().toInt();
                counts_.back() = n;
            } else if (key == QLatin1String("FILLVAL") && !current.isEmpty()) {
                fill_[current] = value.toDouble();
            } else if (key == QLatin1String("END_VARIABLE")) {
                current.clear();
            }
        }
        const qsizetype bodyAt = text.indexOf(QLatin1Char('\n'), dataAt) + 1;
        for (const QString& rec : text.mid(bodyAt).split(QLatin1Char('$'))) {
            QStringList fields = rec.split(QLatin1Char(','));
            for (QString& s : fields)
                s = s.trimmed();
            if (fields.size() > 1 || (fields.size() == 1 && !fields[0].isEmpty()))
                records_.push_back(fields);
        }
    }

    int records() const { return int(records_.size()); }

    // Values of the first variable whose name starts with `prefix`, in record r.
    std::vector<double> values(int r, const QString& prefix) const
    {
        int offset = 0;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i].startsWith(prefix)) {
                std::vector<double> out;
                for (int k = 0; k < counts_[i]; ++k)
                    out.push_back(records_[size_t(r)][offset + k].toDouble());
                return out;
            }
            offset += counts_[i];
        }
        return {};
    }
    QString text(int r, const QString& prefix) const
    {
        int offset = 0;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i].startsWith(prefix))
                return records_[size_t(r)][offset];
            offset += counts_[i];
        }
        return {};
    }
    double fill(const QString& prefix) const
    {
        for (const auto& [name, value] : fill_)
            if (name.startsWith(prefix))
                return value;
        return NAN;
    }

private:
    std::vector<QString> names_;
    std::vector<int> counts_;
    std::map<QString, double> fill_;
    std::vector<QStringList> records_;
};

// Seconds of an ISO time since midnight of `day`, days counted.
inline double secondsSince(const QDate& day, const QString& iso)
{
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return double(QDateTime(day, QTime(0, 0), Qt::UTC).msecsTo(t)) / 1000.0;
}

// Where the spectrogram's panel maps time (seconds on the plot's axis) and energy (eV): the page
// laid out as the builder lays it out, asked for its panel.
struct Page {
    double x0 = 0, y0 = 0, w = 0, h = 0;
    double tMin = 0, tMax = 0, lyMin = 0, lyMax = 0;

    Page(int width, int height, double tBegin, double tEnd, double eMin, double eMax)
    {
        VuqPlot v(width, height, QString(), -1, false);
        v.setLayout(1, 1, QStringLiteral("title"), QString());
        v.setPlotType(0, 0, 2);
        v.setScaleTypeY(0, 0, 1);
        double dur = 0, yLo = 0, yHi = 0;
        int nMin = 0, nMaj = 0, nMinY = 0;
        VuqPlot::getAutoScaleX(nullptr, -1, tBegin, tEnd, &dur, &nMin, &tMin, &tMax);
        VuqPlot::getAutoScaleY(eMin, eMax, &nMaj, &nMinY, &yLo, &yHi, 1);
        v.setPlotAxisLimits(0, 0, tMin, tMax, yLo, yHi);
        v.drawFrame(0, 0, false);
        x0 = v.plotStartsX[0];
        y0 = v.plotStartsY[0];
        w = v.plotWidths[0];
        h = v.plotHeights[0];
        lyMin = std::log10(yLo);
        lyMax = std::log10(yHi);
    }
    double px(double t) const { return x0 + (t - tMin) * w / (tMax - tMin); }
    double py(double e) const { return y0 + h - (std::log10(e) - lyMin) * h / (lyMax - lyMin); }
};

// The colour of value z on a colour scale from cMin to cMax; white (not painted) at or below cMin.
inline QColor scaleColour(double z, double cMin, double cMax)
{
    static VuqPlot scale(1, 1, QString(), -1, false);
    const double lo = std::log10(cMin), hi = std::log10(cMax);
    const double lz = z > 0 ? std::clamp(std::log10(z), lo, hi) : lo;
    return scale.colourBarDefinition(1.0 - (lz - lo) / (hi - lo));
}

inline bool sameColour(QRgb a, const QColor& b, int tol = 6)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

}  // namespace spectrotest
