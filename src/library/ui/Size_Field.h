#pragma once
// A card size field in millimetres (the start wizard's, the card wizard's and the card side
// panel's width and height): a spin box that lets any number be typed and, when a typed
// size lies outside its range or is no number, says the range instead of changing the size
// on its own (a spin box would cut "2500" to "250", turn "-50" into "50" and put a "0"
// back without a word).

#include <QDoubleSpinBox>

class Size_Field : public QDoubleSpinBox {
  Q_OBJECT

 public:
  // `what` names the size in messages ("width", "height").
  explicit Size_Field(const QString& what, QWidget* parent = nullptr);

  // Takes what is typed: a number within the range becomes the value (true). Anything else
  // is refused with a message that says the range; the value stays as it was, the field
  // shows it again and keeps the focus (false).
  bool Accept_Typed();
  // The refusal of a typed text (without prefix and suffix).
  QString Range_Message(const QString& typed) const;
  // The typed text's number, or nothing when it is no number.
  std::optional<double> Typed_Number() const;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  double valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString body(const QString& text) const;  // without prefix, suffix and blanks
  std::optional<double> number(const QString& text) const;

  QString what_;
  bool refusing_ = false;  // the refusal's message is up
};
