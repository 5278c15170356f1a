/*
 * A borderless line edit that paints its own frame over the base painting: one to three rings in
 * the border colour, then one ring in the background colour, with the text margins following the
 * width. Password masking comes from a proxy style that carries the chosen character. Letter case
 * comes from a validator that rewrites each text, and a length of 0 or less lifts the base length
 * limit. The height follows the font until the edit is shown or resized by hand. Keyboard focus
 * selects all the text, and a key callback may replace or swallow each typed character.
 */
#include "controls/xpedit.h"

#include "controls/property.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QValidator>
#include <limits>

namespace {

// Turns every entered or set text to the chosen case; QLineEdit applies the corrected text.
class CaseValidator : public QValidator {
public:
    CaseValidator(TEditCharCase charCase, QObject* parent) : QValidator(parent), charCase_(charCase) {}
    void setCharCase(TEditCharCase charCase) { charCase_ = charCase; }

    // Always Acceptable: the case change is made in place, so no input is rejected.
    State validate(QString& input, int&) const override
    {
        if (charCase_ == ecUpperCase)
            input = input.toUpper();
        else if (charCase_ == ecLowerCase)
            input = input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase charCase_;
};

// The platform style with another password character.
class PasswordStyle : public QProxyStyle {
public:
    QChar character;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return character.unicode();
        // A delay of 0 masks each typed character at once.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int clampWidth(int width)
{
    // Keeps widths in 1..3, so 5 becomes 3 and 0 becomes 1.
    return width > 3 ? 3 : (width < 1 ? 1 : width);
}

} // namespace

TXPEdit::TXPEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // The base limit starts unlimited; setMaxLength maps 0 or less back to it.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setColor(QColor(255, 255, 255));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textChanged, this, &TXPEdit::changed);
    resize(121, height());
    // Taking the current height as the fitted one lets fitHeight tell a later resize by hand from
    // its own.
    fittedHeight_ = height();
    fitHeight();
    applyMargins();
}

TXPEdit::~TXPEdit()
{
    // QWidget::setStyle does not take ownership, so the style is deleted here.
    delete passwordStyle_;
}

void TXPEdit::setMaxLength(int length)
{
    if (length == maxLength_)
        return;
    maxLength_ = length;
    // If the new limit does not cut the text, the modified flag is restored. With "abcdef" and a
    // limit of 4 the text is cut, and the flag is left as the base class sets it.
    const bool cuts = length > 0 && text().size() > length;
    const bool modified = isModified();
    QLineEdit::setMaxLength(length > 0 ? length : std::numeric_limits<int>::max());
    if (!cuts)
        setModified(modified);
}

void TXPEdit::setPasswordChar(QChar ch)
{
    if (ch == passwordChar_)
        return;
    passwordChar_ = ch;
    if (ch.isNull()) {
        setEchoMode(QLineEdit::Normal);
        return;
    }
    // One proxy style is made on first use and reused for later characters.
    if (!passwordStyle_) {
        passwordStyle_ = new PasswordStyle;
        setStyle(passwordStyle_);
    }
    static_cast<PasswordStyle*>(passwordStyle_)->character = ch;
    // The edit reads the character from its style when told the style changed.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(this, &styleChange);
    setEchoMode(QLineEdit::Password);
    update();
}

void TXPEdit::setCharCase(TEditCharCase charCase)
{
    if (charCase == charCase_)
        return;
    charCase_ = charCase;
    // Recasing the text through setText is not counted as an edit: the flag is restored below. The
    // validator is made once, parented to the edit.
    const bool modified = isModified();
    if (charCase == ecNormal) {
        setValidator(nullptr);
    } else {
        if (!caseValidator_)
            caseValidator_ = new CaseValidator(charCase, this);
        static_cast<CaseValidator*>(caseValidator_)->setCharCase(charCase);
        setValidator(caseValidator_);
        // The text present so far takes the new case as well.
        const QString cased = charCase == ecUpperCase ? text().toUpper() : text().toLower();
        if (cased != text())
            setText(cased);
    }
    setModified(modified);
}

void TXPEdit::setEnabledBorderColor(const QColor& color)
{
    if (AssignIfChanged(enabledBorderColor_, color))
        update();
}

void TXPEdit::setDisabledBorderColor(const QColor& color)
{
    if (AssignIfChanged(disabledBorderColor_, color))
        update();
}

void TXPEdit::setEnabledBorderWidth(int width)
{
    if (width == enabledBorderWidth_)
        return;
    // The stored width is clamped, and the margins change with it because the text sits inside the
    // rings.
    enabledBorderWidth_ = clampWidth(width);
    applyMargins();
    update();
}

void TXPEdit::setDisabledBorderWidth(int width)
{
    if (width == disabledBorderWidth_)
        return;
    disabledBorderWidth_ = clampWidth(width);
    applyMargins();
    update();
}

QColor TXPEdit::Color() const
{
    return palette().color(QPalette::Active, QPalette::Base);
}

void TXPEdit::setColor(const QColor& color)
{
    QPalette pal = palette();
    // Every colour group gets the same base, so disabled and inactive edits keep it; Color reads
    // the Active group.
    pal.setColor(QPalette::All, QPalette::Base, color);
    setPalette(pal);
}

void TXPEdit::setAutoSize(bool value)
{
    autoSize_ = value;
    fitsFont_ = false;
}

int TXPEdit::currentBorderWidth() const
{
    return isEnabled() ? enabledBorderWidth_ : disabledBorderWidth_;
}

void TXPEdit::applyMargins()
{
    // The line edit keeps 2 pixels of its own beside the text; the rings plus one
    // background line take the rest.
    const int side = std::max(0, currentBorderWidth() + 1 - 2);
    setTextMargins(side, 0, side, 0);
}

void TXPEdit::fitHeight()
{
    // An explicitly set height wins over the font from then on.
    if (!fitsFont_ || height() != fittedHeight_) {
        fitsFont_ = false;
        return;
    }
    // A 16-pixel font line makes the edit 24 pixels high.
    fittedHeight_ = fontMetrics().height() + 8;
    resize(width(), fittedHeight_);
}

void TXPEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int rings = currentBorderWidth();
    const QColor border = isEnabled() ? enabledBorderColor_ : disabledBorderColor_;
    const QColor background = Color();
    // Rectangles at insets 0..rings-1 take the border colour and the one at inset rings the
    // background. With width 2, insets 0 and 1 are border and inset 2 is background. adjusted
    // drops the extra pen pixel on the right and bottom.
    for (int i = 0; i <= rings; ++i) {
        const QRect ring(i, i, width() - 2 * i, height() - 2 * i);
        if (ring.width() <= 0 || ring.height() <= 0)
            break;
        p.setPen(i < rings ? border : background);
        p.setBrush(Qt::NoBrush);
        p.drawRect(ring.adjusted(0, 0, -1, -1));
    }
}

void TXPEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Tab, Backtab, shortcut and other-reason focus select all; a mouse click keeps the caret
    // where it landed.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        selectAll();
        break;
    default:
        break;
    }
}

void TXPEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only keys that type exactly one character reach the callback, which may change that
    // character through the reference.
    if (onKeyPress_ && typed.size() == 1) {
        QChar key = typed[0];
        onKeyPress_(key);
        // A null character swallows the key.
        if (key.isNull()) {
            event->accept();
            return;
        }
        if (key != typed[0]) {
            // A different character is typed through a copy of the event that carries the new
            // text; the copy's acceptance goes back to the original.
            QKeyEvent replaced(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                               event->nativeVirtualKey(), event->nativeModifiers(), QString(key),
                               event->isAutoRepeat(), event->count());
            QLineEdit::keyPressEvent(&replaced);
            event->setAccepted(replaced.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TXPEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // Font changes refit the height. Enabling or disabling switches between the two frame widths,
    // so the margins follow.
    if (event->type() == QEvent::FontChange)
        fitHeight();
    else if (event->type() == QEvent::EnabledChange)
        applyMargins();
}

void TXPEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // Once shown, the height no longer follows the font.
    fitsFont_ = false;
}

void TXPEdit::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    emit mouseEntered();
}

void TXPEdit::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    emit mouseLeft();
}
