// TXPEdit: a single-line edit with a flat coloured border in place of the sunken edge.
//
// Accessor style: the getter carries the property's name (MaxLength()), the setter is "set" +
// that name (setMaxLength()). It is a QLineEdit, so text(), setText(), isModified(), selection
// and focus work as usual; setMaxLength() here means 0 = no limit. The edit's font colour is the
// palette's Text role; "Color" is its Base role.
//
// Wiring from a window:
//   connect(edit, &TXPEdit::changed, this, &Window::onChange);            // OnChange
//   edit->setOnKeyPress([](QChar& key) { key = key.toUpper(); });         // OnKeyPress
// Setting key to QChar() in the handler swallows the typed character.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <functional>

class QValidator;
class QProxyStyle;

// How typed letters are cased.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Flat-styled single-line edit.
class TXPEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(int CharCase READ charCaseAsInt WRITE setCharCaseFromInt)
    Q_PROPERTY(QColor EnabledBorderColor READ EnabledBorderColor WRITE setEnabledBorderColor)
    Q_PROPERTY(QColor DisabledBorderColor READ DisabledBorderColor WRITE setDisabledBorderColor)
    Q_PROPERTY(int EnabledBorderWidth READ EnabledBorderWidth WRITE setEnabledBorderWidth)
    Q_PROPERTY(int DisabledBorderWidth READ DisabledBorderWidth WRITE setDisabledBorderWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)

public:
    // Called with each typed character before the edit takes it; may replace or clear it.
    using KeyPressHandler = std::function<void(QChar& key)>;

    // A 121-pixel-wide edit whose height fits its font until it is shown or sized.
    explicit TXPEdit(QWidget* parent = nullptr);
    ~TXPEdit() override;

    QString Text() const { return text(); }

    // Most characters the user can enter; 0 removes the limit. A lower limit cuts the text.
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int length);

    // Shown in place of every character when not null.
    QChar PasswordChar() const { return passwordChar_; }
    void setPasswordChar(QChar ch);

    bool ReadOnly() const { return isReadOnly(); }

    // Case applied to typed and set text; changing it keeps the text and the modified flag.
    TEditCharCase CharCase() const { return charCase_; }
    void setCharCase(TEditCharCase charCase);

    // Border colour and width (kept within 1..3) while enabled.
    QColor EnabledBorderColor() const { return enabledBorderColor_; }
    void setEnabledBorderColor(const QColor& color);
    int EnabledBorderWidth() const { return enabledBorderWidth_; }
    void setEnabledBorderWidth(int width);

    // Border colour and width (kept within 1..3) while disabled.
    QColor DisabledBorderColor() const { return disabledBorderColor_; }
    void setDisabledBorderColor(const QColor& color);
    int DisabledBorderWidth() const { return disabledBorderWidth_; }
    void setDisabledBorderWidth(int width);

    // Background of the text area, enabled or not.
    QColor Color() const;
    void setColor(const QColor& color);

    // Setting it (either way) ends the automatic fitting of the height to the font.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);

    // OnKeyPress.
    void setOnKeyPress(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }

signals:
    // OnChange: after every change of the text, typed or set.
    void changed();
    // OnMouseEnter / OnMouseLeave.
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int charCaseAsInt() const { return charCase_; }
    void setCharCaseFromInt(int value) { setCharCase(static_cast<TEditCharCase>(value)); }
    int currentBorderWidth() const;
    void applyMargins();
    void fitHeight();

    int maxLength_ = 0;
    QChar passwordChar_;
    TEditCharCase charCase_ = ecNormal;
    QColor enabledBorderColor_ = QColor(127, 159, 191);
    QColor disabledBorderColor_ = QColor(215, 216, 184);
    int enabledBorderWidth_ = 1;
    int disabledBorderWidth_ = 1;
    bool autoSize_ = true;
    bool fitsFont_ = true;
    int fittedHeight_ = 0;
    KeyPressHandler onKeyPress_;
    QValidator* caseValidator_ = nullptr;
    QProxyStyle* passwordStyle_ = nullptr;
};
