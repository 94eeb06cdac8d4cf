/*
 * Returns the German short guide, one list entry per line of text, with its headings underlined by
 * rows of equals signs.
 */
#include "helptext.h"

namespace velumo::ui {

// The table is static and set up once; each call still builds a new list from it.
QStringList helpTextLines() {
    // Adjacent literals join into one entry, so a sentence split over two source lines stays one
    // line of the guide, and each empty string is a blank line. The guide covers creating,
    // viewing, editing and saving unencrypted a file named after the program, and the access-code
    // entry, where the pauses before and after each space must compare the same way every time.
    static const char* const kLines[] = {
        "",
        "                          * * *    Kurzanleitung    * * *",
        "",
        "",
        "Eine verschlüsselte Datei anlegen",
        "=================================",
        "",
        "1)",
        "Dieses Programm sollte man ummbenennen, damit nicht jedem gleich klar ist, worum es sich "
        "handelt.",
        "Die verschlüsselte Datei wird dann den gleichen Namen bekommen, jedoch auf .txt statt "
        ".exe enden.",
        "",
        "2)",
        "Starte das Programm",
        "",
        "3) ",
        "Eingabe des Zugangscodes",
        "Diese ist so angelegt, dass Trojaner die Eingabe nicht mitbekommen. Daher kann",
        "sie über die Bildschirmtastatur oder die richtige Tastatur passieren (auch gemischt).",
        "Auf dem Bildschirm wird zur Kontrolle jedes eingegebene Zeichen durch ein zufälliges "
        "Zeichen angezeigt.",
        "Am Ende die Eingabetaste (Enter) drücken.",
        "Eine Besonderheit ist die Leertaste: es wird der Zeitabstand der Eingabe des Zeichens vor "
        "und nach",
        "dem Leerzeichen gemessen. Dann wird bewertet, ob der Zeitabstand vor der Leertaste "
        "kleiner war ",
        "als der nach der Leertaste. Und das muss bei der nächsten Eingabe wieder genau so sein!",
        "Ein minimaler Unterschied der beiden Längen reicht dabei aus.",
        "Beispiel: Wenn ein (schlechter) Zugangscode z.B. lautet:",
        "\"Melonen bitte\"",
        "dann kann ich tippen",
        "m e l o n e n  <Pause>  Leertaste b i t t e oder",
        "m e l o n e n Leertaste  <Pause>  b i t t e",
        "Der erste Fall wird als Lang  (wegen längerer Pause vor Leerzeichen als nach ihm), der "
        "zweite als Kurz bewertet.",
        "Wer damit nicht umgehen kann, läßt einfach Leerzeichen aus seinem Zugangscode weg.",
        "Wenn man ein paar Leerzeichen drin hat, kann jemand ruhig bei der Eingabe auf die Finger "
        "sehen.",
        "Es ist sehr schwer mitzubekommen, ob die Zeichen schnell oder langsam eingegeben werden.",
        "",
        "4) ",
        "\"Textdatei laden\" anklicken",
        "Das kann irgendeine kleine Text-Datei sein (keine Word-Datei oder ähnliches). ",
        "Notfalls legt man eine Textdatei mit dem Notepad an.",
        "",
        "5)",
        "Zu verschlüsselnden Text eingeben",
        "Jetzt kann man den geladenen Text durch editieren verändern",
        "",
        "6)",
        "\"Speichern\" anklicken.",
        "Nun wird die Datei verschlüsselt und mit dem Programmnamen gespeichert. Heisst das "
        "Programm",
        "velumo1.exe, entsteht die Datei velumo1.txt",
        "",
        "",
        "Eine verschlüsselte Datei ansehen",
        "=================================",
        "",
        "1) Das Programm starten",
        "2) Zugangscode eingeben",
        "3) \"Ansehen\" anklicken",
        "",
        "",
        "Eine verschlüsselte Datei editieren",
        "===================================",
        "",
        "1) Das Programm starten",
        "2) Zugangscode eingeben",
        "3) \"Editieren\" anklicken",
        "4) Text verändern",
        "5) \"Speichern\" anklicken",
        "",
        "",
        "Eine verschlüsselte Datei unverschlüsselt speichern",
        "===================================================",
        "",
        "1) Das Programm starten",
        "2) Zugangscode eingeben",
        "3) \"Editieren\" anklicken",
        "4) \"Klartext speichern\" anklicken",
    };
    QStringList lines;
    // fromUtf8 because the literals hold the umlauts and ß as UTF-8 bytes.
    for (const char* line : kLines) lines << QString::fromUtf8(line);
    return lines;
}

}  // namespace velumo::ui
