// The pull reader over a device: tokens that begin in one read of the device and end in the
// next are read as they are read from memory.

#include "series/Xml_Stream.h"

#include <QBuffer>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// A name or value as it is, or a long one as its first character and its length.
QString Shown(const QString& text) {
  return text.size() > 40 ? QStringLiteral("%1 x %2").arg(text.front()).arg(text.size()) : text;
}

// The tokens as short texts: a start tag with its attributes "a" and "b", an end tag, a text
// (a long one by its length), and an error with its reason; joined by " | ".
std::string Tokens(Xml_Pull_Reader& reader) {
  QStringList tokens;
  const auto joined = [&] { return tokens.join(QStringLiteral(" | ")).toStdString(); };
  const auto name = [&] {
    return Shown(QString::fromUtf8(reader.name().data(), qsizetype(reader.name().size())));
  };
  for (;;) {
    switch (reader.next()) {
      case Xml_Pull_Reader::Start_Element: {
        QString tag = u'<' + name();
        for (const char* attribute : {"a", "b"}) {
          bool found = false;
          reader.raw_attribute(attribute, &found);
          if (found)
            tag += u' ' + QLatin1String(attribute) + u'=' + Shown(reader.attribute(attribute));
        }
        tokens << tag + u'>';
        break;
      }
      case Xml_Pull_Reader::End_Element: tokens << QStringLiteral("</%1>").arg(name()); break;
      case Xml_Pull_Reader::Text: {
        std::string text;
        reader.append_text(text);
        tokens << (text.size() > 40 ? QStringLiteral("text of %1").arg(text.size())
                                    : QStringLiteral("text:") + QString::fromStdString(text));
        break;
      }
      case Xml_Pull_Reader::End_Of_Document:
        return joined();
      case Xml_Pull_Reader::Error:
        tokens << QStringLiteral("error: ") + reader.error_string();
        return joined();
    }
  }
}

// The document read through a device and from memory gives the tokens expected both ways.
void Expect_Tokens(QByteArray document, const std::string& expected) {
  QBuffer device(&document);
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  Xml_Pull_Reader from_device(&device);
  EXPECT_EQ(Tokens(from_device), expected) << "read through a device";
  Xml_Pull_Reader from_memory(document);
  EXPECT_EQ(Tokens(from_memory), expected) << "read from memory";
}

// Each kind of markup, and a text, placed so that the device's first read ends at every
// offset within it, from just before its first byte to just after its last: the reader
// finds where each ends (a tag, "-->", "?>", "]]>") however it was cut.
TEST(Xml_Pull_Reader, ATokenCutByTheEndOfARead) {
  const struct {
    const char* what;
    QByteArray markup;
    QStringList tokens;
  } cases[] = {
      {"a start tag with attributes", R"(<c a="1" b='x &amp; y'>v</c>)",
       {"<c a=1 b=x & y>", "text:v", "</c>"}},
      {"an empty element", R"(<e a="a longer value"/>)", {"<e a=a longer value>", "</e>"}},
      {"an end tag with a prefix and space", "<x:p>q</x:p >", {"<p>", "text:q", "</p>"}},
      {"a comment", "<!-- a - note -->", {}},
      {"a processing instruction", "<?target some ? data?>", {}},
      {"a CDATA section", "<![CDATA[a ]] b > c]]>", {"text:a ]] b > c"}},
      {"a text with references and a line end", "<t>a&#x263A;b&lt;\r\nc</t>",
       {"<t>", QStringLiteral("text:a\u263Ab<\nc"), "</t>"}},
  };
  const QByteArray head = "<root><f>", filler_end = "</f>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (qsizetype before = 0; before <= c.markup.size(); ++before) {
      SCOPED_TRACE(before);
      // The markup begins `before` bytes ahead of the end of the first read.
      const qsizetype filler = Xml_Pull_Reader::Read_Chunk - before - head.size() - filler_end.size();
      QByteArray document = head + QByteArray(filler, 'y') + filler_end;
      ASSERT_EQ(document.size() + before, Xml_Pull_Reader::Read_Chunk);
      document += c.markup + "</root>";
      const std::string expected =
          (QStringList{"<root>", "<f>", QStringLiteral("text of %1").arg(filler), "</f>"} +
           c.tokens + QStringList{"</root>"})
              .join(QStringLiteral(" | "))
              .toStdString();
      Expect_Tokens(document, expected);
      if (HasFailure()) return;
    }
  }
}

// A tag that spans many reads of the device is read as a whole (its reading goes on where
// each read ended): a prefixed name, an attribute name and values each longer than a read,
// white space between them as long, and the "/" and ">" of an empty element. It begins
// within the first read, past other markup, and is read as from memory, each of its bytes
// looked at once (a tag read again from its start after each read took time growing with
// the square of its length).
TEST(Xml_Pull_Reader, ATagSpanningManyReads) {
  const qsizetype chunk = Xml_Pull_Reader::Read_Chunk;
  const QByteArray name(chunk * 5 / 2, 'n'), attribute(chunk + 7, 'q'), value(chunk * 3, 'v');
  QByteArray document = "<root><f>" + QByteArray(chunk / 2, 'y') + "</f><p:" + name + " " +
                        attribute + "='1' a=\"" + value + "\"" + QByteArray(chunk, ' ') +
                        "b='x &amp; y'" + QByteArray(chunk * 2, '\n') + "/><g/></root>";
  const std::string expected =
      QStringList{"<root>",
                  "<f>",
                  QStringLiteral("text of %1").arg(chunk / 2),
                  "</f>",
                  QStringLiteral("<n x %1 a=v x %2 b=x & y>").arg(name.size()).arg(value.size()),
                  QStringLiteral("</n x %1>").arg(name.size()),
                  "<g>",
                  "</g>",
                  "</root>"}
          .join(QStringLiteral(" | "))
          .toStdString();
  Expect_Tokens(document, expected);
  // The long attribute's name and its value as read.
  QBuffer device(&document);
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  Xml_Pull_Reader reader(&device);
  for (Xml_Pull_Reader::Token token = reader.next();
       token != Xml_Pull_Reader::Start_Element || reader.name() != name.toStdString();
       token = reader.next())
    ASSERT_TRUE(token != Xml_Pull_Reader::Error && token != Xml_Pull_Reader::End_Of_Document);
  bool found = false;
  EXPECT_EQ(reader.raw_attribute(attribute.toStdString(), &found), "1");
  EXPECT_TRUE(found);
  // The tags read so far lie within the document: no byte of them was looked at twice.
  EXPECT_LE(reader.Tag_Bytes_Scanned(), document.size());
  EXPECT_GT(reader.Tag_Bytes_Scanned(), name.size() + attribute.size() + value.size());
}

// A reference to a character XML does not allow is refused in an attribute's value as in
// text (it would be read as a replacement character), with the reference and its offset,
// whether or not anyone reads that attribute; allowed ones are read.
TEST(Xml_Pull_Reader, AReferenceToACharacterXmlDoesNotAllowInAnAttribute) {
  const struct {
    const char* reference;
    QString value;  // empty: refused
  } cases[] = {
      {"&#xD800;", {}},
      {"&#0;", {}},
      {"&#1;", {}},
      {"&#xFFFE;", {}},
      {"&#x110000;", {}},
      {"&#99999999999;", {}},
      {"&#x263A;", QStringLiteral("a\u263Ab")},
      {"&#9;", QStringLiteral("a\tb")},
      {"&#x10FFFF;", QStringLiteral("a\U0010FFFFb")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    QByteArray document = "<root><c r=\"A1\" b=\"a" + QByteArray(c.reference) + "b\"/></root>";
    const qsizetype offset = document.indexOf(c.reference);
    const std::string expected =
        c.value.isEmpty()
            ? QStringLiteral(
                  "<root> | error: The document refers to a character XML does not "
                  "allow: %1 at offset %2.")
                  .arg(QString::fromLatin1(c.reference))
                  .arg(offset)
                  .toStdString()
            : QStringLiteral("<root> | <c b=%1> | </c> | </root>").arg(c.value).toStdString();
    Expect_Tokens(document, expected);
  }
}

}  // namespace
