#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// What the X server and the window manager hold about a window, read the way a desktop
// reads it: with xprop and xwininfo.

inline QString Run_Tool(const QString& Tool, const QStringList& Arguments) {
    QProcess Process;
    Process.start(Tool, Arguments);
    Process.waitForFinished(5000);
    return QString::fromLocal8Bit(Process.readAllStandardOutput());
}

inline QString Hex(WId Id) { return QStringLiteral("0x%1").arg(Id, 0, 16); }

// The line xprop prints for Property, or empty where the window has none.
inline QString Property(WId Window, const char* Property) {
    const QString Line =
        Run_Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(Window), Property}).trimmed();
    return Line.contains(QLatin1String("not found")) || Line.contains(QLatin1String("no such"))
               ? QString()
               : Line;
}

inline QString Root_Property(const char* Property) {
    return Run_Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), Property}).trimmed();
}

// The numbers (decimal or hexadecimal) after the "=" of an xprop line, or after its ":" for
// window ids.
inline QList<quint32> Numbers(const QString& Line) {
    QList<quint32> Values;
    const QString Values_Text = Line.contains(u'=') ? Line.section(u'=', 1) : Line.section(u':', 1);
    static const QRegularExpression Number(QStringLiteral("0x[0-9a-fA-F]+|\\b\\d+\\b"));
    for (const auto& Match : Number.globalMatch(Values_Text)) {
        bool Ok = false;
        const quint32 Value = Match.captured().toUInt(&Ok, 0);
        if (Ok)
            Values.append(Value);
    }
    return Values;
}

// WM_NORMAL_HINTS' least and greatest sizes as xprop prints them ("421 by 303"); empty where
// the window sets none. Text is xprop's whole answer, for messages.
struct Size_Bounds {
    QString Least, Greatest, Text;
};
inline Size_Bounds Size_Hints(WId Window) {
    const QString Text = Run_Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(Window),
                                                            QStringLiteral("WM_NORMAL_HINTS")});
    const QRegularExpression Least(QStringLiteral("minimum size: (\\d+ by \\d+)"));
    const QRegularExpression Greatest(QStringLiteral("maximum size: (\\d+ by \\d+)"));
    return {Least.match(Text).captured(1), Greatest.match(Text).captured(1), Text};
}

// The client area as xwininfo reports it, in screen pixels.
inline QRect Client_Rect(WId Window) {
    const QString Info = Run_Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(Window)});
    auto Field = [&Info](const char* Name) {
        const QRegularExpression Line(QString::fromLatin1(Name) + QStringLiteral(":\\s*(-?\\d+)"));
        return Line.match(Info).captured(1).toInt();
    };
    return {Field("Absolute upper-left X"), Field("Absolute upper-left Y"), Field("Width"),
            Field("Height")};
}

// The window with its frame, from the client area and _NET_FRAME_EXTENTS.
inline QRect Outer_Rect(WId Window) {
    const QList<quint32> Extents = Numbers(Property(Window, "_NET_FRAME_EXTENTS"));
    const QRect Client = Client_Rect(Window);
    if (Extents.size() != 4)
        return Client;
    const int Left = static_cast<int>(Extents[0]), Right = static_cast<int>(Extents[1]);
    const int Top = static_cast<int>(Extents[2]), Bottom = static_cast<int>(Extents[3]);
    return Client.adjusted(-Left, -Top, Right, Bottom);
}

// Managed windows a taskbar lists: those neither owned by another nor asking to be skipped.
inline int Taskbar_Entries() {
    int Entries = 0;
    for (const quint32 Id : Numbers(Root_Property("_NET_CLIENT_LIST"))) {
        const bool Owned = !Property(Id, "WM_TRANSIENT_FOR").isEmpty();
        const bool Skipped = Property(Id, "_NET_WM_STATE").contains(QLatin1String("SKIP_TASKBAR"));
        if (!Owned && !Skipped)
            ++Entries;
    }
    return Entries;
}
