/*
 * Runs one command line and turns its outcome into an exit code. Help words print UsageText to
 * `out`; any other first argument is looked up by exact name in kCommands, and the matching
 * function gets the same args, in, out and err that Run got, with args[0] still the command's
 * name. Commands report problems by throwing. Run catches four exception types, writes one line
 * per error to `err`, and returns 2 for WrongUse or 1 for Failure, store::FileWriteError and
 * store::EngineError. Any other exception leaves Run.
 */
#include "cli/cli.h"

#include "cli/command.h"
#include "store/datapacket.h"

#include <csignal>
#include <ostream>

namespace cli {

namespace {

// Every command by the name it is called with; a new command is one line here.
struct NamedCommand {
    // Compared byte for byte with args[0], so case matters. "--version" sits here as a command
    // even though it looks like an option.
    const char* name;
    // A plain function, called with the whole argument vector; its return value becomes the exit
    // code unchanged.
    Command* run;
};
// Lookup is a linear scan that stops at the first equal name, so a repeated name would never reach
// its second entry. The help words are not listed because Run answers them before the scan.
constexpr NamedCommand kCommands[] = {
    {"import", importCommand},
    {"export", exportCommand},
    {"search", searchCommand},
    {"transpose", transposeCommand},
    {"init", initCommand},
    {"group", groupCommand},
    {"song", songCommand},
    {"set", setCommand},
    {"show", showCommand},
    {"chord", chordCommand},
    {"serve", serveCommand},
    {"--version", versionCommand},
};

} // namespace

// The text Run prints for --help, -h and help. Its command lines name the catalogue folder,
// options and exit codes that the commands' own parsing has to agree with.
std::string UsageText()
{
    // Written in UTF-8 and sent unconverted, like every message the commands print.
    return "Использование:\n"
           "  strumbook-cli import [КАТАЛОГ] ФАЙЛ|ПАПКА|-... [--group ГРУППА]\n"
           "  strumbook-cli export [КАТАЛОГ] --group ГРУППА [--song НАЗВАНИЕ] --format txt|chordpro|openlyrics|pdf\n"
           "                       --out ПУТЬ [--diagrams yes|no]\n"
           "  strumbook-cli search [КАТАЛОГ] СЛОВА...\n"
           "  strumbook-cli transpose ШАГИ\n"
           "  strumbook-cli group rename [КАТАЛОГ] ГРУППА НОВОЕ_НАЗВАНИЕ\n"
           "  strumbook-cli group delete [КАТАЛОГ] ГРУППА\n"
           "  strumbook-cli group merge [КАТАЛОГ] ГРУППА В_ГРУППУ\n"
           "  strumbook-cli song move [КАТАЛОГ] ГРУППА НАЗВАНИЕ В_ГРУППУ\n"
           "  strumbook-cli init [ПАПКА]\n"
           "  strumbook-cli set list [КАТАЛОГ]\n"
           "  strumbook-cli set show [КАТАЛОГ] СБОРНИК\n"
           "  strumbook-cli set add [КАТАЛОГ] СБОРНИК --group ГРУППА --song НАЗВАНИЕ\n"
           "  strumbook-cli set remove [КАТАЛОГ] СБОРНИК ПОЗИЦИЯ\n"
           "  strumbook-cli set export [КАТАЛОГ] СБОРНИК --format txt|chordpro|pdf --out ПУТЬ [--diagrams yes|no]\n"
           "  strumbook-cli show [КАТАЛОГ] --group ГРУППА --song НАЗВАНИЕ [--width N] [--shift N] [--capo N|auto]\n"
           "  strumbook-cli chord АККОРД...\n"
           "  strumbook-cli serve [КАТАЛОГ] [--port N] [--bind АДРЕС]\n"
           "  strumbook-cli --help\n"
           "  strumbook-cli --version\n"
           "\n"
           "КАТАЛОГ — папка с файлами каталога Groop.xml, Soong.xml и AlboomList.xml. Без него команда\n"
           "работает с каталогом программы: рядом с strumbook-cli, если она запущена из папки, в которую\n"
           "можно писать, иначе в папке $STRUMBOOK_HOME, а если она не задана, в ~/Strumbook.\n"
           "Первый аргумент search — КАТАЛОГ, если это папка, а import — если в этой папке есть файл каталога.\n"
           "Команды group и song берут первый аргумент за КАТАЛОГ, если аргументов на один больше нужного.\n"
           "\n"
           "import     добавляет песни из текстовых файлов (.txt), файлов ChordPro (.cho, .chopro, .crd, .pro),\n"
           "           OpenLyrics и OpenSong (узнаются по содержимому), из папки — все такие файлы в ней, без\n"
           "           вложенных папок. Имя текстового файла «Группа - Название.txt» даёт группу и название.\n"
           "           Песни добавляются по правилам установки обновления; файлу, в котором группа не указана,\n"
           "           её даёт --group. «-» — песня со стандартного ввода, скопированная с веб-страницы или из\n"
           "           письма (текст или HTML); первая строка «Группа - Название» даёт группу и название.\n"
           "           Каталог, открытый программой Strumbook, не изменяется.\n"
           "export     пишет песни группы (с --song — одну песню) как текст UTF-8 (txt), ChordPro (chordpro),\n"
           "           OpenLyrics (openlyrics) или песенник PDF (pdf). Для txt, chordpro и openlyrics без --song\n"
           "           ПУТЬ — папка, по файлу на песню; ПУТЬ «-» — стандартный вывод. В песеннике после каждой\n"
           "           песни — аппликатуры её аккордов (--diagrams no — без них).\n"
           "search     находит песни, в названии, группе или тексте которых есть все СЛОВА; если таких нет,\n"
           "           код выхода 1.\n"
           "transpose  переносит аккорды текста со стандартного ввода на ШАГИ полутонов (например, 2 или -3)\n"
           "           и пишет текст в стандартный вывод; кодировка UTF-8.\n"
           "group      переименовывает группу (новое название — заглавными буквами), удаляет её вместе с песнями\n"
           "           и альбомами или переносит её песни и альбомы в другую группу и удаляет опустевшую; занятое\n"
           "           там название песни получает суффикс \" VER.n\", совпадающая песня пропускается.\n"
           "song move  переносит песню в другую группу; занятое там название не допускается.\n"
           "           Эти команды, как и import, не изменяют каталог, открытый программой Strumbook.\n"
           "init       создаёт пустой каталог в ПАПКЕ (папка создаётся, если её нет), без ПАПКИ — каталог\n"
           "           программы.\n"
           "set        сборники: list — все с числом песен, show — песни сборника по порядку, add — песня\n"
           "           в конец сборника (нет такого — он создаётся), remove — песня с номером ПОЗИЦИЯ (с 1),\n"
           "           export — сборник по порядку: песенник PDF с его названием, папка ChordPro с файлами,\n"
           "           пронумерованными по порядку, или один текстовый файл (txt). Каталог, открытый\n"
           "           программой Strumbook, не изменяется.\n"
           "show       печатает песню так, как её показывает окно исполнения: строки перенесены по ширине N\n"
           "           (по умолчанию — ширина терминала, 80 вне терминала) вместе с аккордами над ними, аккорды\n"
           "           сдвинуты на --shift полутонов и даны аппликатурами для каподастра на ладу --capo (auto —\n"
           "           самый удобный, как «Подобрать каподастр»); без --shift и --capo — как песню играли\n"
           "           в последний раз. С каподастром первая строка — «Каподастр N · Звучит: … · Аппликатуры: …».\n"
           "chord      печатает аппликатуру каждого аккорда от шестой струны (x — струна не звучит), с ладом,\n"
           "           с которого она начинается, если не с первого; для аккорда, которого нет в библиотеке, —\n"
           "           «нет аппликатуры», и код выхода 1.\n"
           "serve      открывает песни каталога для телефонов и планшетов локальной сети, только для чтения:\n"
           "           печатает адрес (http://АДРЕС:N/ключ/) и его QR-код; без --bind — на всех адресах\n"
           "           локальных сетей этого компьютера, без --port — порт 8765 (0 — любой свободный).\n"
           "           Ctrl+C останавливает сервер.\n"
           "\n"
           "Коды выхода: 0 — успех, 1 — ошибка (причина в стандартном потоке ошибок), 2 — неверный вызов.\n";
}

// Returns the exit code: kSuccess, kFailure or kWrongUse from cli.h, or whatever a command
// returns.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    // Past a file-size limit a write then fails with EFBIG, which the writer reports, instead of
    // the signal ending the process halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    // The try covers both the dispatch and the command's whole run, so a command can throw
    // WrongUse or Failure from any depth and get the same treatment.
    try {
        // With no arguments at all the error takes the wrong-use path: exit code 2 plus the hint
        // to run --help.
        if (args.empty())
            throw WrongUse{"не указана команда"};
        const std::string& command = args[0];
        // Help is a success: the text goes to `out`, not `err`, and nothing else runs.
        if (command == "--help" || command == "-h" || command == "help") {
            out << UsageText();
            return kSuccess;
        }
        // The first table entry whose name equals args[0] decides the result.
        for (const NamedCommand& c : kCommands)
            if (command == c.name)
                return c.run(args, in, out, err);
        // The unknown name goes into the message as typed, with the same exit code 2 as a missing
        // command.
        throw WrongUse{"неизвестная команда " + command};
    } catch (const WrongUse& e) {
        // The full stop is added here, so WrongUse messages are written without one. For example,
        // "не указана команда" comes out as kProgram, ": не указана команда." and, on the next
        // line, the --help hint.
        err << kProgram << ": " << e.message << ".\nСправка: " << kProgram << " --help\n";
        // Code 2 tells scripts the call itself was wrong, not that the work failed.
        return kWrongUse;
    } catch (const Failure& e) {
        // Failure messages are printed as they are, with their own final punctuation and no --help
        // hint.
        err << kProgram << ": " << e.message << '\n';
        return kFailure;
    } catch (const store::FileWriteError& e) {
        // A failed file write is reported with the text the store builds for the user, not with
        // what().
        err << kProgram << ": " << e.UserText() << '\n';
        return kFailure;
    } catch (const store::EngineError& e) {
        // The engine's what() text goes through printable so that control bytes from catalogue
        // data show as escapes, and it is prefixed "Ошибка каталога:".
        err << kProgram << ": Ошибка каталога: " << printable(e.what()) << '\n';
        return kFailure;
    }
}

} // namespace cli
