/*
 * Converts typed texts to the catalogue's code page for storing, and asks the user once when some
 * characters have no faithful form. FitForStoring fits each text, gathers what every text lacks
 * into one record, and only then calls AskToReplace. This way a form with several fields raises a
 * single question instead of one question per field.
 */
#include "ui/common/code_page_question.h"

#include "song/cp1251_fit.h"
#include "ui/common/prompts.h"


namespace ui {

std::optional<std::vector<std::string>> FitForStoring(Prompts& prompts, QWidget* parent, const QStringList& texts)
{
    // One byte string per text, in the texts' order.
    std::vector<std::string> stored;
    song::Cp1251Fit all;
    for (const QString& text : texts) {
        song::Cp1251Fit fit = song::FitToCp1251(text.toStdString());
        // Gathers the lacking characters of every text into `all`, so the one question covers them
        // all.
        song::AddLacking(all, fit);
        stored.push_back(std::move(fit.bytes));
    }
    // With nothing lacking, nothing is asked and the converted texts are returned at once.
    if (!all.lacking.empty() && !AskToReplace(prompts, parent, all.lacking, all.lookAlikes))
        return std::nullopt;
    return stored;
}

bool AskToReplace(Prompts& prompts, QWidget* parent, const std::vector<std::string>& lacking,
                  const std::vector<std::string>& lookAlikes)
{
    auto joined = [](const std::vector<std::string>& parts) {
        QStringList list;
        for (const std::string& p : parts)
            list << QString::fromStdString(p);
        return list.join(QStringLiteral(", "));
    };
    const QString question = QStringLiteral("Символы «") + joined(lacking)
                             + QStringLiteral("» нельзя сохранить в каталоге. Заменить их похожими (")
                             + joined(lookAlikes) + QStringLiteral(") или вернуться к правке?");
    const std::optional<int> answer = prompts.Choose(parent, MessageKind::Confirmation, question,
                                                     {QStringLiteral("Заменить"), QStringLiteral("Вернуться")});
    // Only answer 0, the first button Заменить, gives true; any other index or an empty answer
    // means going back to editing.
    return answer == 0;
}

} // namespace ui
