/*
 * Joins the checkable menu items, the watch and the window: toggling an item starts or stops the
 * watch, and the watch's signals come back here to be shown on the form and the status bar.
 * Toggled only asks for a start; the session counts as watching from the moment Started arrives
 * until Leave runs. Tally_ collects what the flags did in between, and the form is lent its
 * address for that time. Each way out, whether unchecking, switching to another controller,
 * closing the window or Ended, goes through Leave, so the window's marks are taken back in one
 * place.
 */
#include "Watch_Session.h"

#include "App_Frame.h"
#include "Controller_Watch.h"
#include "Event_Time.h"
#include "TDecode_Error_Form.h"
#include "Watch_Status_Bar.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

#include <utility>

Watch_Session::Watch_Session(App_Frame& Frame, TDecode_Error_Form& Form, Controller_Watch& Watch,
                             const QStringList& Names)
    : Frame_(Frame), Form_(Form), Watch_(Watch) {
    QList<QAction*> Items;
    if (Names.size() > 1) {
        QMenu* Menu =
            Form.Add_Names_Menu(QStringLiteral("Watch Controller"), "Watch_Controller", Names);
        Items = Menu->actions();
    } else {
        // This single item is given no data here, whereas Toggled passes the item's data to
        // Watch_.Start as the controller's name; without data that name is an empty string.
        auto* Item = new QAction(QStringLiteral("Watch Controller"), &Form);
        Item->setObjectName(QStringLiteral("Watch_Controller"));
        // Beside Read's Ctrl+R; no standard key of Windows, KDE or GNOME.
        Item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        Form.Add_File_Item(*Item);
        Items = {Item};
    }
    for (QAction* Item : Items) {
        Item->setCheckable(true);
        connect(Item, &QAction::toggled, this, [this, Item](bool On) { Toggled(*Item, On); });
    }
    // Made before the connections below, since Bar_ is itself the receiver of Warning.
    Bar_ = new Watch_Status_Bar(&Form);
    Form.Show_Status_Bar(*Bar_);

    connect(&Watch, &Controller_Watch::Started, this, &Watch_Session::Started);
    connect(&Watch, &Controller_Watch::Words_Read, this, &Watch_Session::Words);
    connect(&Watch, &Controller_Watch::Event_Read, this, &Watch_Session::Event);
    connect(&Watch, &Controller_Watch::Warning, Bar_, &Watch_Status_Bar::Show_Warning);
    connect(&Watch, &Controller_Watch::Ended, this, &Watch_Session::Ended);
    connect(&Form, &TDecode_Error_Form::Controller_Words_Shown, this,
            [this](const QString& Controller) {
                // Which of several controllers the fields show.
                if (!Watching_ && !Controller.isEmpty())
                    Bar_->Show_Read(Controller);
            });
    // The watch ends with the window.
    connect(&Form, &TDecode_Error_Form::Closing, this, [this] {
        // Signals stay on here, unlike in Ended: it is the toggled signal that brings Toggled to
        // stop the watch and leave.
        if (Watched_Item_ != nullptr)
            Watched_Item_->setChecked(false);
    });
}

void Watch_Session::Toggled(QAction& Item, bool On) {
    Frame_.Guard(&Form_, [this, &Item, On] {
        if (On) {
            // Another controller's watch ends first: one watch at a time.
            if (QAction* Before = std::exchange(Watched_Item_, &Item)) {
                // Only the check mark is to change: the stop and the clearing up follow here, in
                // this order, before the new watch starts.
                const QSignalBlocker Quiet(Before);
                Before->setChecked(false);
                Watch_.Stop();
                Leave();
            }
            Watch_.Start(Item.data().toString());
            return;
        }
        // Unchecking an item that is not the watched one must not stop the watch another item
        // runs.
        if (Watched_Item_ != &Item)
            return;
        // Cleared before the stop, so an Ended that arrives from here on finds no item left to
        // uncheck.
        Watched_Item_ = nullptr;
        Watch_.Stop();
        Leave();
    });
}

void Watch_Session::Started(const QDateTime& Since, const QString& Controller) {
    Frame_.Guard(&Form_, [this, &Since, &Controller] {
        Watching_ = true;
        Unreachable_ = false;
        // Emptied before the form gets its address, so that no change from an earlier watch shows
        // in the new one.
        Tally_.Clear();
        Form_.Show_Watching(&Tally_);
        Bar_->Show_Watching(Since, Controller);
    });
}

void Watch_Session::Words(Alarm_Words Words) {
    Frame_.Guard(&Form_, [this, Words] {
        // The tally comes first, as the form shows the words with the tally it was lent in
        // Started.
        Tally_.Words_Read(Words);
        // Words come only from a read that was answered.
        if (std::exchange(Unreachable_, false))
            Form_.Show_Lists_Current();
        Bar_->Show_Answering();
        Form_.Show_Read_Words(Words);
    });
}

void Watch_Session::Event(const Alarm_Event& Event) {
    Frame_.Guard(&Form_, [this, &Event] {
        switch (Event.What) {
        case Alarm_Event::Kind::Raised:
        case Alarm_Event::Kind::Cleared:
            // Recorded before the form is told to show this flag's notes; the other way round it
            // would show the change before this one.
            Tally_.Flag_Changed(Event.Flag, Event.What == Alarm_Event::Kind::Raised,
                                Event_Time_Text(Event.Utc_Ms, Event.Offset_S));
            Form_.Show_Flag_Notes(Event.Flag);
            break;
        case Alarm_Event::Kind::Unreachable: {
            // As the watch printed the moment, as the flags' last changes are shown.
            const QString Since =
                QString::fromStdString(Shown_Time(Event_Time_Text(Event.Utc_Ms, Event.Offset_S)));
            // Stays set until words arrive, a Reachable event comes or the watch is left; Words
            // uses it to mark the lists current just once after a gap.
            Unreachable_ = true;
            Bar_->Show_Unreachable(QString::fromStdString(Event.Text), Since);
            Form_.Show_Lists_Not_Current(Bar_->Controller_Text());
            break;
        }
        case Alarm_Event::Kind::Reachable:
            Unreachable_ = false;
            Bar_->Show_Answering();
            Form_.Show_Lists_Current();
            break;
        }
    });
}

void Watch_Session::Show_Warning(const QString& Message) { Bar_->Show_Warning(Message); }

void Watch_Session::Ended(const QString& Message) {
    // Unchecking leaves the watch as the user would; then the reason, as Read tells it.
    if (Watched_Item_ != nullptr) {
        // Without the blocker Toggled would run here and call Leave without Keep_Warning; the
        // Leave(true) below would then return at once, as Watching_ would already be false, and
        // the warning would not be kept.
        const QSignalBlocker Quiet(Watched_Item_);
        Watched_Item_->setChecked(false);
        Watched_Item_ = nullptr;
    }
    Leave(true);
    Frame_.Show_Error(&Form_, Message);
}

void Watch_Session::Leave(bool Keep_Warning) {
    // A watch can end before Started came, for example when the start itself fails; then nothing
    // was shown that would have to be taken back.
    if (!Watching_)
        return;
    Watching_ = false;
    Unreachable_ = false;
    Tally_.Clear();
    Form_.Show_Lists_Current();
    // The marks go with the watch.
    Form_.Show_Watching(nullptr);
    Bar_->Show_Not_Watching(Keep_Warning);
}
