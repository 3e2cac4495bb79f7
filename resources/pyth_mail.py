#!/usr/bin/python3
"""Sends one e-mail for Lumigrove.

    pyth_mail.py SENDER SERVER PORT FROM SSL [ATTACHMENT...]

Standard input holds one JSON object (UTF-8) with what is private to the message:
"password", "recipient", "subject" and "body", all strings; it is not on the command line,
where any user of the machine could read it, and its length is not bound by the limits of
a command line. At most 8 MiB are read.

SSL "Y" opens the connection with TLS from the start (SMTP over SSL); anything else
connects in plain text and requires STARTTLS: a server that does not offer it gets nothing,
neither the password nor the message. Server certificates are checked against the system's
trust store and, when present, "smtp-ca.pem" beside this script.

The addresses are sent as given (the white space around them trimmed) or not at all: one that
the program's address test refuses is refused here, in the same words, before the server is
reached. An address with characters beyond ASCII goes only to a server that offers SMTPUTF8;
another gets nothing, neither the password nor the message, and the address is named.

A server's reply may have at most 500 lines and 64 KiB, and a line of it at most 8192 bytes;
a server that does not answer within 60 seconds is given up. The attachments may have at most
25 MiB together. The caller also bounds the memory of this process.

Exit status 0 when the server accepted the message; 1 with the reason on standard error
when it was not sent; 3 with the reason when the server had the whole message but gave no
answer to it (silent, or the connection lost): it may have arrived. On standard output, the
line "handing over" comes just before the end of the message goes to the server, and the
line "accepted" the moment the server accepts it: from then on the e-mail is sent whatever
happens to the rest of the conversation (a server slow to answer QUIT, which is given
QUIT_SECONDS, or this script ended).

SIGTERM ends this script at once, with nothing sent, until the line "handing over" has been
written and the end of the message is about to go: from then on the server may keep the
e-mail whatever this script does, so SIGTERM no longer ends it, and the server's answer is
awaited and told by the exit status as above.

The script ends with the program that started it: when its parent is gone (the program was
ended, by a logout say), it ends at once instead of waiting out a silent server; nothing of
the e-mail is sent after that.
"""

import base64
import json
import mimetypes
import os
import select
import signal
import smtplib
import socket
import ssl
import stat
import sys
import threading
import time
import unicodedata
from email.message import EmailMessage
from email.utils import formatdate, make_msgid

TIMEOUT_SECONDS = 60
QUIT_SECONDS = 5
QUIT_POLL_SECONDS = 0.05
MAY_HAVE_ARRIVED = 3
MAX_INPUT_BYTES = 8 * 1024 * 1024
MAX_ATTACHMENT_BYTES = 25 * 1024 * 1024
MAX_REPLY_LINES = 500
MAX_REPLY_BYTES = 64 * 1024
PARENT_CHECK_SECONDS = 0.25


# The clock of the wait for the answer to QUIT.
clock = time.monotonic


class MailError(Exception):
    pass


class MayHaveArrived(Exception):
    """The server had the whole message and gave no answer to it."""


def read_input():
    data = sys.stdin.buffer.read(MAX_INPUT_BYTES + 1)
    if len(data) > MAX_INPUT_BYTES:
        raise MailError("The message is too long: at most %d MiB of text can be sent."
                        % (MAX_INPUT_BYTES // (1024 * 1024)))
    try:
        values = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise MailError("The message handed to the mail script is not readable.") from error
    if not isinstance(values, dict):
        raise MailError("The message handed to the mail script is not readable.")
    fields = {}
    for name in ("password", "recipient", "subject", "body"):
        value = values.get(name, "")
        if not isinstance(value, str):
            raise MailError("The message handed to the mail script is not readable.")
        fields[name] = value
    return fields


def header_text(name, value):
    if "\r" in value or "\n" in value or "\0" in value:
        raise MailError("The %s must not contain line breaks." % name)
    return value


# The rule of an address is the program's (the address test of its mail dialog and its
# SMTP settings), in the same words: an address it refuses is refused here alike.

# White space, the only characters trimmed from the ends of an address (Unicode's White_Space:
# the tab, line breaks and the blanks; not the controls Python's strip() takes as well).
WHITE_SPACE = ("\t\n\v\f\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
               "\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000")
LINE_BREAKS = "\n\r\v\f\x85\u2028\u2029"

# Characters mail reads as a comment, a name, a group or a list around an address.
NOT_IN_ADDRESS = '()<>:",'

# Besides the format characters: those that text ignores when it shows them.
INVISIBLE_RANGES = ((0x034F, 0x034F), (0x115F, 0x1160), (0x17B4, 0x17B5), (0x180B, 0x180F),
                    (0x2060, 0x206F), (0x3164, 0x3164), (0xFE00, 0xFE0F), (0xFFA0, 0xFFA0),
                    (0xFFF0, 0xFFF8), (0xE0000, 0xE0FFF))

# Besides letters and digits: what the name before the "@" may hold.
NAME_CHARACTERS = set("!#$%&'*+-/=?^_`{|}~")

# Beyond ASCII, what a name or a domain label may hold: letters of any script, digits and
# marks (a mark combines with the character before it, so it does not begin a word or label).
LETTERS_AND_DIGITS = ("Lu", "Ll", "Lt", "Lm", "Lo", "Nd")
MARKS = ("Mn", "Mc", "Me")


def address_trim(value):
    return value.strip(WHITE_SPACE)


def invisible(character):
    if unicodedata.category(character) in ("Cf", "Cs"):
        return True
    code = ord(character)
    return any(low <= code <= high for low, high in INVISIBLE_RANGES)


def quoted(value):
    """The address in double quotes as a message names it: a character other than the blank
    that shows nothing written as its code."""
    shown = []
    for character in address_trim(value):
        code = ord(character)
        if character in "\t\n\r":
            shown.append({"\t": "\\t", "\n": "\\n", "\r": "\\r"}[character])
        elif character != " " and (character in WHITE_SPACE or character in LINE_BREAKS
                                   or unicodedata.category(character) == "Cc"
                                   or invisible(character)):
            shown.append("\\U%08x" % code if code > 0xFFFF else "\\u%04x" % code)
        else:
            shown.append(character)
    return '"%s"' % "".join(shown)


def code_point(character):
    return "U+%04X" % ord(character)


def character_fault(character):
    """What a character makes of an address it stands in, or None."""
    if character == "\t":
        return "has a tab inside it"
    if character in LINE_BREAKS:
        return "has a line break inside it"
    if unicodedata.category(character) == "Zs":
        return "has a blank inside it"
    if unicodedata.category(character) == "Cc":
        return "has a control character inside it"
    if invisible(character):
        return "has an invisible character inside it"
    if character in NOT_IN_ADDRESS:
        return 'has "%s" in it, which mail does not read as part of an address' % character
    return None


def ascii_letter_or_digit(character):
    return character.isascii() and character.isalnum()


def part_fault(part, domain):
    """What keeps the name before the "@" (domain False) or the domain from its form."""
    word_start = True
    for character in part:
        if character == ".":
            word_start = True
            continue
        at_start, word_start = word_start, False
        if character.isascii():
            if ascii_letter_or_digit(character) or (
                    character == "-" if domain else character in NAME_CHARACTERS):
                continue
            if domain:
                return 'has "%s" in its domain, which a domain name cannot hold' % character
            return 'has "%s" in it, which an address cannot hold' % character
        category = unicodedata.category(character)
        if category in LETTERS_AND_DIGITS:
            continue
        if category in MARKS:
            if not at_start:
                continue
            if domain:
                return ("has a combining mark (%s) at the start of a part of its domain"
                        % code_point(character))
            return "has a combining mark (%s) at the start of a part of it" % code_point(character)
        if domain:
            return "has %s in its domain, which a domain name cannot hold" % code_point(character)
        return "has %s in it, which an address cannot hold" % code_point(character)
    return None


def form_fault(value):
    """What keeps an address with one "@" from the plain form name@domain that servers take."""
    name, domain = value.split("@")
    if not name:
        return 'has nothing before the "@"'
    if not domain:
        return 'has nothing after the "@"'
    if value.startswith("."):
        return "begins with a dot"
    if value.endswith("."):
        return "ends with a dot"
    if name.endswith(".") or domain.startswith("."):
        return 'has a dot next to the "@"'
    if ".." in value:
        return "has two dots in a row"
    fault = part_fault(name, False) or part_fault(domain, True)
    if fault:
        return fault
    if any(label.startswith("-") or label.endswith("-") for label in domain.split(".")):
        return 'has a part of its domain that begins or ends with "-"'
    return None


def address_fault(value):
    """What keeps an address (white space trimmed) from reaching the server as typed, as the
    words that follow it in a message; None when nothing does."""
    value = address_trim(value)
    for character in value:
        fault = character_fault(character)
        if fault:
            return fault
    if value.count("@") != 1:
        return None  # incomplete: the address test says so
    return form_fault(value)


def valid_address(value):
    """The address test: longer than 5 characters, one "@", a "." and no fault."""
    value = address_trim(value)
    return (len(value) > 5 and value.count("@") == 1 and "." in value
            and address_fault(value) is None)


def address(name, value):
    """The address as typed, the white space around it trimmed. One that would not reach the
    server as typed is refused, never changed: taking a blank out of it, or reading a part
    of it as a comment or a name (as smtplib does), sends to another mailbox."""
    fault = address_fault(value)
    if fault:
        raise MailError("The %s address %s %s; nothing was sent." % (name, quoted(value), fault))
    value = address_trim(value)
    if not valid_address(value):
        raise MailError("The %s address %s is not valid." % (name, quoted(value)))
    if smtplib.quoteaddr(value) != "<%s>" % value:
        raise MailError("The %s address %s would not reach the server as typed; nothing was "
                        "sent." % (name, quoted(value)))
    return value


def content_type(data, path):
    signatures = (
        (b"\x89PNG\r\n\x1a\n", ("image", "png")),
        (b"\xff\xd8\xff", ("image", "jpeg")),
        (b"GIF87a", ("image", "gif")),
        (b"GIF89a", ("image", "gif")),
        (b"%PDF-", ("application", "pdf")),
    )
    for signature, kind in signatures:
        if data.startswith(signature):
            return kind
    guessed, encoding = mimetypes.guess_type(path)
    if guessed and not encoding:
        return tuple(guessed.split("/", 1))
    return ("application", "octet-stream")


def read_attachment(path, budget):
    """The file's bytes; at most `budget` of them, checked before they are read."""
    try:
        # Without waiting on a pipe or a device: only a regular file is read.
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            os.close(descriptor)
            raise MailError("The attachment %s is not a regular file." % path)
        with os.fdopen(descriptor, "rb") as attached:
            if os.fstat(attached.fileno()).st_size > budget:
                raise MailError("The attachments are larger than %d MiB together; mail servers "
                                "refuse such messages." % (MAX_ATTACHMENT_BYTES // (1024 * 1024)))
            data = attached.read(budget + 1)
    except OSError as error:
        raise MailError("Cannot read the attachment %s: %s" % (path, error.strerror)) from error
    if len(data) > budget:  # grew while it was read
        raise MailError("The attachments are larger than %d MiB together; mail servers "
                        "refuse such messages." % (MAX_ATTACHMENT_BYTES // (1024 * 1024)))
    return data


def build_message(sender, recipient, subject, body, attachments):
    message = EmailMessage()
    # A subject typed in one line; line breaks that slipped in become blanks.
    message["Subject"] = " ".join(subject.replace("\0", "").splitlines())
    message["From"] = sender
    message["To"] = recipient
    message["Date"] = formatdate(localtime=True)
    message["Message-ID"] = make_msgid()
    message.set_content(body)
    budget = MAX_ATTACHMENT_BYTES
    for path in attachments:
        data = read_attachment(path, budget)
        budget -= len(data)
        maintype, subtype = content_type(data, path)
        message.add_attachment(data, maintype=maintype, subtype=subtype,
                               filename=os.path.basename(path))
    return message


class ReplyTooLong(Exception):
    pass


class ReplyLineTooLong(Exception):
    pass


class ServerSilent(Exception):
    pass


class BoundedReplies:
    """Reads a server's replies through a file that counts the lines and bytes of the
    reply under way: a server that never ends a reply (a flooded greeting, say) is cut off
    at the bound instead of filling the memory."""

    class Counting:
        def __init__(self, file):
            self.file = file
            self.lines = 0
            self.bytes = 0

        def readline(self, limit=-1):
            # smtplib turns any failure of this read into "Connection unexpectedly closed"
            # and a line past its limit into a reply "500 Line too long." the server never
            # sent: both are told apart here, where they happen.
            try:
                line = self.file.readline(limit)
            except (socket.timeout, TimeoutError):
                raise ServerSilent() from None
            self.lines += 1
            self.bytes += len(line)
            if self.lines > MAX_REPLY_LINES or self.bytes > MAX_REPLY_BYTES:
                raise ReplyTooLong()
            if 0 < limit <= len(line):
                raise ReplyLineTooLong()
            return line

        def close(self):
            self.file.close()

    def __init__(self, host, *arguments, **options):
        self.server_name = host
        self.handed_over = False
        super().__init__(host, *arguments, **options)

    def data(self, msg):
        """As smtplib's, but the end of the message goes on its own, once the caller has
        been told (hand_over): the server may keep the e-mail from then on."""
        self.putcmd("data")
        code, reply = self.getreply()
        if code != 354:
            raise smtplib.SMTPDataError(code, reply)
        if isinstance(msg, str):
            msg = smtplib._fix_eols(msg).encode("ascii")
        content = smtplib._quote_periods(msg)
        if content[-2:] != smtplib.bCRLF:
            content += smtplib.bCRLF
        self.send(content)
        hand_over()
        self.handed_over = True
        self.send(b"." + smtplib.bCRLF)
        return self.getreply()

    def getreply(self):
        if self.file is None:
            self.file = self.sock.makefile("rb")
        if not isinstance(self.file, BoundedReplies.Counting):
            self.file = BoundedReplies.Counting(self.file)
        self.file.lines = self.file.bytes = 0
        try:
            return super().getreply()
        except ReplyTooLong:
            self.close()
            raise MailError("The server %s sent a reply of more than %d lines or %d KiB; it is "
                            "not an SMTP server that can be used." %
                            (self.server_name, MAX_REPLY_LINES, MAX_REPLY_BYTES // 1024)) from None
        except ReplyLineTooLong:
            self.close()
            raise MailError("The server %s sent a reply line longer than %d bytes, which SMTP "
                            "does not allow; it is not an SMTP server that can be used." %
                            (self.server_name, smtplib._MAXLINE)) from None
        except ServerSilent:
            self.close()
            raise MailError("The server %s did not answer within %d seconds."
                            % (self.server_name, TIMEOUT_SECONDS)) from None

    def send(self, data):
        try:
            return super().send(data)
        except smtplib.SMTPServerDisconnected as error:
            # smtplib reports any failed write as a lost connection.
            if isinstance(error.__context__, (socket.timeout, TimeoutError)):
                raise MailError("The server %s took nothing more for %d seconds."
                                % (self.server_name, TIMEOUT_SECONDS)) from None
            raise


class PlainConnection(BoundedReplies, smtplib.SMTP):
    pass


class TlsConnection(BoundedReplies, smtplib.SMTP_SSL):
    pass


def tls_context():
    context = ssl.create_default_context()
    authority = os.path.join(os.path.dirname(os.path.abspath(__file__)), "smtp-ca.pem")
    if os.path.isfile(authority):
        context.load_verify_locations(cafile=authority)
    return context


def login(connection, user, password):
    try:
        user.encode("ascii")
        password.encode("ascii")
    except UnicodeEncodeError:
        # smtplib sends ASCII only; PLAIN carries UTF-8 (RFC 4616).
        mechanisms = connection.esmtp_features.get("auth", "").upper().split()
        if "PLAIN" not in mechanisms:
            raise MailError("The server offers no login that takes this password.")
        token = base64.b64encode(b"\0" + user.encode("utf-8") + b"\0" + password.encode("utf-8"))
        code, reply = connection.docmd("AUTH", "PLAIN " + token.decode("ascii"))
        if code != 235:
            raise smtplib.SMTPAuthenticationError(code, reply)
        return
    connection.login(user, password)


def connect(server, port, use_ssl, context):
    try:
        if use_ssl:
            return TlsConnection(server, port, timeout=TIMEOUT_SECONDS, context=context)
        return PlainConnection(server, port, timeout=TIMEOUT_SECONDS)
    except socket.gaierror as error:
        raise MailError("The server name %s is not known (%s)." % (server, error.strerror)) from error
    except smtplib.SMTPConnectError as error:
        raise MailError("The server %s port %d answered, but refused the connection: %d %s"
                        % (server, port, error.smtp_code, text(error.smtp_error))) from error
    except smtplib.SMTPServerDisconnected as error:
        raise MailError("The server %s port %d closed the connection before it greeted."
                        % (server, port)) from error
    except ssl.SSLCertVerificationError:
        raise
    except ssl.SSLError as error:
        raise MailError("No TLS connection to %s port %d (%s). Choose TLS when the server "
                        "expects STARTTLS, SSL when it expects TLS from the start."
                        % (server, port, error.reason or error)) from error
    except (socket.timeout, TimeoutError) as error:
        raise MailError("The server %s did not answer within %d seconds."
                        % (server, TIMEOUT_SECONDS)) from error
    except OSError as error:
        raise MailError("Could not connect to %s port %d: %s."
                        % (server, port, error.strerror or error)) from error


def hand_over():
    """Says that the end of the message goes to the server now; from here on SIGTERM no
    longer ends this script (written first: a SIGTERM before the change still ends it, and
    the end of the message never goes)."""
    print("handing over", flush=True)
    signal.signal(signal.SIGTERM, lambda number, frame: None)


def send(server, port, use_ssl, sender, recipient, password, message):
    context = tls_context()
    connection = connect(server, port, use_ssl, context)
    try:
        converse(connection, server, use_ssl, context, sender, recipient, password, message)
    except smtplib.SMTPResponseException:
        connection.close()
        raise  # the server answered: not sent
    except Exception as error:
        connection.close()
        if connection.handed_over:
            raise MayHaveArrived("%s The server had the whole e-mail, so it may have arrived all "
                                 "the same." % reason(error)) from error
        raise
    except BaseException:
        connection.close()
        raise
    # Accepted: the e-mail is sent, whatever the server answers to QUIT (and whether or not
    # the caller still reads what this script says).
    try:
        print("accepted", flush=True)
    except OSError:
        pass
    say_quit(connection)


def say_quit(connection):
    """Says QUIT and waits for the answer (or the end of the connection) QUIT_SECONDS at most
    on `clock`: a server slow to answer QUIT costs a few seconds, not the minute a server is
    given to answer a message. The answer is read as far as it has come, never waited for
    again."""
    try:
        connection.putcmd("quit")
        sock = connection.sock
        deadline = clock() + QUIT_SECONDS
        while clock() < deadline:
            pending = isinstance(sock, ssl.SSLSocket) and sock.pending() > 0
            if pending or select.select([sock], [], [], QUIT_POLL_SECONDS)[0]:
                sock.setblocking(False)
                connection.getreply()
                break
    except Exception:
        pass
    finally:
        connection.close()


def converse(connection, server, use_ssl, context, sender, recipient, password, message):
    connection.ehlo()
    if not use_ssl:
        # TLS was chosen: without STARTTLS nothing is sent, neither the password nor
        # the message.
        if not connection.has_extn("starttls"):
            raise MailError("The server %s offers no STARTTLS, which TLS requires; nothing "
                            "was sent. Choose SSL when the server expects TLS from the start."
                            % server)
        connection.starttls(context=context)
        connection.ehlo()
    # An address beyond ASCII travels only to a server that takes it (SMTPUTF8); to another
    # nothing is sent, neither the password nor the message, and the address is named.
    if not connection.has_extn("smtputf8"):
        for role, value in (("sender", sender), ("recipient", recipient)):
            if not value.isascii():
                raise MailError("The server %s does not take the %s address %s: an address with "
                                "characters beyond ASCII needs a server that offers "
                                "internationalized e-mail (SMTPUTF8), and this one does not; "
                                "nothing was sent." % (server, role, quoted(value)))
    if password:
        login(connection, sender, password)
    refused = connection.send_message(message, from_addr=sender, to_addrs=[recipient])
    if refused:
        raise MailError("The server refused the recipient %s." % recipient)


def end_with_parent():
    """Ends this process as soon as the process that started it is gone (the script is then
    the child of another process, an init or a subreaper)."""
    parent = os.getppid()

    def watch():
        while True:
            time.sleep(PARENT_CHECK_SECONDS)
            if os.getppid() != parent:
                os._exit(1)

    threading.Thread(target=watch, name="parent watch", daemon=True).start()


def main(arguments):
    if len(arguments) < 6:
        raise MailError("usage: pyth_mail.py SENDER SERVER PORT FROM SSL [ATTACHMENT...]")
    login_name, server, port_text, sender, ssl_flag = arguments[1:6]
    attachments = arguments[6:]
    fields = read_input()
    login_name = address("sender", login_name)
    sender = address("sender", sender)
    recipient = address("recipient", fields["recipient"])
    server = header_text("server", server.strip())
    if not server:
        raise MailError("No SMTP server is given.")
    try:
        port = int(port_text.strip())
    except ValueError:
        port = 0
    if not 0 < port < 65536:
        raise MailError("The port %r is not a port number." % port_text)
    message = build_message(sender, recipient, fields["subject"], fields["body"], attachments)
    send(server, port, ssl_flag == "Y", login_name, recipient, fields["password"], message)


def text(reply):
    return reply.decode("utf-8", "replace") if isinstance(reply, bytes) else str(reply)


def reason(error):
    """What a user reads when the e-mail was not sent."""
    if isinstance(error, (MailError, MayHaveArrived)):
        return str(error)
    if isinstance(error, smtplib.SMTPAuthenticationError):
        return "The server refused the login (authentication failed): %d %s" % (
            error.smtp_code, text(error.smtp_error))
    if isinstance(error, ssl.SSLCertVerificationError):
        return ("The server's certificate is not trusted (%s). When the server uses a private "
                "certificate authority, add that authority to the system's trust store or put "
                "it in smtp-ca.pem beside the mail script." % error.verify_message)
    if isinstance(error, smtplib.SMTPRecipientsRefused):
        return "The server refused the recipient: %s" % "; ".join(
            "%s (%d %s)" % (who, code, text(reply))
            for who, (code, reply) in error.recipients.items())
    if isinstance(error, smtplib.SMTPSenderRefused):
        return "The server refused the sender %s: %d %s" % (
            error.sender, error.smtp_code, text(error.smtp_error))
    if isinstance(error, smtplib.SMTPResponseException):
        return "The server refused the e-mail: %d %s" % (error.smtp_code, text(error.smtp_error))
    if isinstance(error, smtplib.SMTPServerDisconnected):
        return "The server closed the connection: %s" % error
    if isinstance(error, ssl.SSLError):
        return "TLS with the server failed: %s" % (error.reason or error)
    if isinstance(error, (socket.timeout, TimeoutError)):
        return "The server did not answer within %d seconds." % TIMEOUT_SECONDS
    if isinstance(error, MemoryError):
        return "The mail script ran out of memory."
    if isinstance(error, (smtplib.SMTPException, OSError, ValueError)):
        return "Could not send the e-mail: %s" % error
    return "Could not send the e-mail: %r" % error


if __name__ == "__main__":
    end_with_parent()
    try:
        main(sys.argv)
    except Exception as error:  # every failure is a failed e-mail with its reason, never a trace
        try:
            print(reason(error), file=sys.stderr)
        except MemoryError:
            os.write(2, b"The mail script ran out of memory.\n")
        sys.exit(MAY_HAVE_ARRIVED if isinstance(error, MayHaveArrived) else 1)
    sys.exit(0)
