#pragma once
// PlotClock: ISO time texts as seconds on a plot's time axis, counted from midnight of the
// plot's day; days before or after it count whole days. The date part of a text is converted
// only when it differs from the previous text's, so a file's records cost one date each day.
#include <QDate>
#include <QString>
#include <QStringView>

#include <limits>

#include "timeutil.h"

class PlotClock {
public:
    // Counted from midnight of `day`; with an invalid day no text is read.
    explicit PlotClock(QDate day) : day_(day), adopt_(false) {}
    // Counted from midnight of the date of the first text read whose date is valid.
    PlotClock() = default;

    QDate day() const { return day_; }

    // Seconds of `iso` ("yyyy-MM-ddThh:mm:ss..."), the clock part read as time_to_tis reads it;
    // NaN for a text too short or whose date is not valid.
    double seconds(const QString& iso)
    {
        constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();
        if (iso.size() < 19)
            return kNothing;
        const QStringView date = QStringView(iso).left(10);
        if (date != lastDate_) {
            const QDate d = toQDate(iso);
            if (!d.isValid())
                return kNothing;
            if (!day_.isValid()) {
                if (!adopt_)
                    return kNothing;
                day_ = d;
            }
            lastDate_ = date.toString();
            dayOffset_ = double(day_.daysTo(d)) * 86400.0;
        }
        // The clock part in Latin-1, '?' for a character outside it (as QString::toLatin1).
        char clock[16] = {};
        const QStringView t = QStringView(iso).mid(11, 12);
        for (qsizetype i = 0; i < t.size(); ++i)
            clock[i] = t[i].unicode() < 0x100 ? char(t[i].unicode()) : '?';
        return dayOffset_ + time_to_tis(clock);
    }

private:
    QDate day_;
    bool adopt_ = true;
    QString lastDate_;
    double dayOffset_ = 0.0;
};
