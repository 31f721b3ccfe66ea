// The texts of the career map (its footer names the key of the tuning
// shop), the save and load screens, the reward and
// theme screens and the credits, in every language table we ship. They
// override the general tables (Texts.cpp) where both name an id.
#include "Content.h"

namespace content {
namespace {

// Keyed by text id, so the numbering is the contract and the wording is free. Ids may skip (138
// and 142 have no entry) and two ids may carry equal words, as 120 and 126 do; both stay, since a
// lookup goes by id. An id must appear once per table, because a map keeps just one entry for a
// key. Ids 130 to 137 describe the planets, with two entries for Ecos, so id minus 130 is no index
// into the seven planet models: Hell is 135, giving 5, yet it stands at index 4 there.
const std::map<int, const char*> English = {
    {9, "Continue without saving"}, {10, "Delete the saved game"},
    {119, "Career"}, {120, "Locked"}, {121, "Target Times"}, {122, "Your Time"},
    {123, "Bronze"}, {124, "Silver"}, {125, "Gold"}, {126, "Locked"}, {127, "Level"}, {128, "About"},
    {129, "Accept: play"},
    {130, "Capritos: a quiet harbour world of ramps and rails over a calm sea."},
    {131, "Jade: dusty canyon roads in green rock, with long drops either side."},
    {132, "Iridium: hot metal floors among the presses. Mind the gaps."},
    {133, "Ecos: courses high above the world; a careless jump ends in the void."},
    {134, "Ecos: wet jungle paths under a thick green roof, slippery after rain."},
    {135, "Hell: narrow bridges over burning rock. Only the brave roll here."},
    {136, "Heaven: courses drifting through the clouds, every gate a leap of faith."},
    {137, "Mystic: an old temple of strange lights, the last test of a champion."},
    {139, "Career"}, {140, "New theme open"}, {141, "Theme complete"}, {143, "Level"},
    {144, "Numpad +: tuning"},
    {150, "Arcade"}, {325, "Press accept to continue"},
    {338, "All rewards won"}, {348, "Champion"}, {351, "Reward %s"}, {352, "Reward"},
    {419, "Save Game"}, {420, "Press accept to continue"}, {422, "Saved Game"},
    {425, "The game could not be saved."}, {427, "The saved game could not be loaded."},
    {430, "Loading the saved game..."}, {431, "The saved game has been loaded."}, {433, "The game has been saved."},
    {434, "Checking the save again..."}, {437, "Deleting the saved game..."}, {438, "The saved game has been deleted."},
    {439, "The saved game could not be deleted."}, {452, "Checking the saved game..."}, {472, "Back"},
};

// Holds the same ids as the English table; a new id belongs in all five, since choosing a language
// yields one table alone and nothing here fills a gap from English. Accents are single bytes, \xE9
// for é, not UTF-8. A hex escape takes in every hex digit that follows, so a literal is closed
// before a letter from a to f: "charg\xE9" "e." gives "chargée.", while "\xE9e" would be read as
// the one value 0xE9E, too big for a char. Adjacent literals are joined at compile time, so the
// split never shows in the text.
const std::map<int, const char*> French = {
    {9, "Continuer sans sauvegarder"}, {10, "Supprimer la sauvegarde"},
    {119, "Carri\xE8re"}, {120, "Verrouill\xE9"}, {121, "Temps \xE0 battre"}, {122, "Votre temps"},
    {123, "Bronze"}, {124, "Argent"}, {125, "Or"}, {126, "Verrouill\xE9"}, {127, "Niveau"}, {128, "\xC0 propos"},
    {129, "Valider : jouer"},
    {130, "Capritos : un port calme, ses rampes et ses rails au-dessus de la mer."},
    {131, "Jade : des routes poussi\xE9" "reuses dans la roche verte, au bord du vide."},
    {132, "Iridium : du m\xE9" "tal br\xFB" "lant entre les presses. Attention aux trous."},
    {133, "Ecos : des parcours tr\xE8" "s haut, o\xF9" " un saut rat\xE9" " finit dans le vide."},
    {134, "Ecos : des sentiers de jungle humides, glissants apr\xE8" "s la pluie."},
    {135, "Hell : des ponts \xE9" "troits sur la roche en feu. R\xE9" "serv\xE9" " aux braves."},
    {136, "Heaven : des parcours flottant dans les nuages, un saut \xE0" " chaque porte."},
    {137, "Mystic : un temple aux lumi\xE8res \xE9tranges, l'\xE9preuve ultime."},
    {139, "Carri\xE8re"}, {140, "Nouveau th\xE8me ouvert"}, {141, "Th\xE8me termin\xE9"}, {143, "Niveau"},
    {144, "Pav\xE9 num. + : r\xE9glages"},
    {150, "Arcade"}, {325, "Validez pour continuer"},
    {338, "Toutes les r\xE9" "compenses gagn\xE9" "es"}, {348, "Champion"}, {351, "R\xE9" "compense %s"},
    {352, "R\xE9" "compense"},
    {419, "Sauvegarde"}, {420, "Validez pour continuer"}, {422, "Sauvegarde"},
    {425, "La partie n'a pas pu \xEAtre sauvegard\xE9" "e."}, {427, "La sauvegarde n'a pas pu \xEAtre charg\xE9" "e."},
    {430, "Chargement de la sauvegarde..."}, {431, "La sauvegarde a \xE9t\xE9 charg\xE9" "e."},
    {433, "La partie a \xE9t\xE9 sauvegard\xE9" "e."}, {434, "Nouvelle v\xE9rification..."},
    {437, "Suppression de la sauvegarde..."}, {438, "La sauvegarde a \xE9t\xE9 supprim\xE9" "e."},
    {439, "La sauvegarde n'a pas pu \xEAtre supprim\xE9" "e."}, {452, "V\xE9rification de la sauvegarde..."},
    {472, "Retour"},
};

// German needs the closed literals most often, because ü and ß often stand before b, c, e or f:
// "\xFC" "ber" must be split, as b is a hex digit, while "f\xFCr" can stay whole, as r is not.
// Check the letter after the escape whenever a word changes. Entry 351 must keep its %s in each
// language, the place for the reward's name or number, while 352 is the same word without it.
const std::map<int, const char*> German = {
    {9, "Ohne Speichern weiter"}, {10, "Spielstand l\xF6schen"},
    {119, "Karriere"}, {120, "Gesperrt"}, {121, "Zielzeiten"}, {122, "Deine Zeit"},
    {123, "Bronze"}, {124, "Silber"}, {125, "Gold"}, {126, "Gesperrt"}, {127, "Level"}, {128, "Info"},
    {129, "Best\xE4tigen: spielen"},
    {130, "Capritos: ein ruhiger Hafen mit Rampen und Schienen \xFC" "ber dem Meer."},
    {131, "Jade: staubige Canyonstra\xDF" "en im gr\xFC" "nen Fels, mit tiefen Abgr\xFC" "nden."},
    {132, "Iridium: hei\xDF" "e Metallb\xF6" "den in der Gie\xDF" "erei. Achte auf die L\xFC" "cken."},
    {133, "Ecos: Strecken hoch \xFC" "ber der Welt, wo ein Fehlsprung im Nichts endet."},
    {134, "Ecos: nasse Dschungelpfade unter dichtem Gr\xFC" "n, glatt nach jedem Regen."},
    {135, "Hell: schmale Br\xFC" "cken \xFC" "ber brennendem Fels. Nur f\xFCr Mutige."},
    {136, "Heaven: Strecken in den Wolken. Jedes Tor ist ein Sprung ins Ungewisse."},
    {137, "Mystic: ein alter Tempel voller seltsamer Lichter, die letzte Pr\xFC" "fung."},
    {139, "Karriere"}, {140, "Neues Thema offen"}, {141, "Thema geschafft"}, {143, "Level"},
    {144, "Ziffernblock +: Tuning"},
    {150, "Arcade"}, {325, "Best\xE4tigen zum Fortfahren"},
    {338, "Alle Belohnungen gewonnen"}, {348, "Champion"}, {351, "Belohnung %s"}, {352, "Belohnung"},
    {419, "Speichern"}, {420, "Best\xE4tigen zum Fortfahren"}, {422, "Spielstand"},
    {425, "Das Spiel konnte nicht gespeichert werden."}, {427, "Der Spielstand konnte nicht geladen werden."},
    {430, "Spielstand wird geladen..."}, {431, "Der Spielstand wurde geladen."}, {433, "Das Spiel wurde gespeichert."},
    {434, "Erneute Pr\xFC" "fung..."}, {437, "Spielstand wird gel\xF6scht..."}, {438, "Der Spielstand wurde gel\xF6scht."},
    {439, "Der Spielstand konnte nicht gel\xF6scht werden."}, {452, "Spielstand wird gepr\xFC" "ft..."},
    {472, "Zur\xFC" "ck"},
};

// The one accented letter here is \xE8, and a space follows it each time, which ends the escape by
// itself, so "Non \xE8 stato" needs no split. An accent placed inside a word needs the check of
// its next letter again.
const std::map<int, const char*> Italian = {
    {9, "Continua senza salvare"}, {10, "Elimina il salvataggio"},
    {119, "Carriera"}, {120, "Bloccato"}, {121, "Tempi da battere"}, {122, "Il tuo tempo"},
    {123, "Bronzo"}, {124, "Argento"}, {125, "Oro"}, {126, "Bloccato"}, {127, "Livello"}, {128, "Info"},
    {129, "Conferma: gioca"},
    {130, "Capritos: un porto tranquillo di rampe e binari sopra un mare calmo."},
    {131, "Jade: strade polverose nella roccia verde, tra lunghi precipizi."},
    {132, "Iridium: metallo rovente tra le presse. Attento ai buchi."},
    {133, "Ecos: percorsi altissimi, dove un salto sbagliato finisce nel vuoto."},
    {134, "Ecos: sentieri bagnati nella giungla, scivolosi dopo la pioggia."},
    {135, "Hell: ponti stretti sopra la roccia infuocata. Solo per i coraggiosi."},
    {136, "Heaven: percorsi tra le nuvole, ogni porta \xE8" " un salto nel vuoto."},
    {137, "Mystic: un antico tempio di luci strane, l'ultima prova dei campioni."},
    {139, "Carriera"}, {140, "Nuovo tema aperto"}, {141, "Tema completato"}, {143, "Livello"},
    {144, "Tastierino +: messa a punto"},
    {150, "Arcade"}, {325, "Conferma per continuare"},
    {338, "Tutti i premi vinti"}, {348, "Campione"}, {351, "Premio %s"}, {352, "Premio"},
    {419, "Salvataggio"}, {420, "Conferma per continuare"}, {422, "Partita salvata"},
    {425, "Non \xE8 stato possibile salvare la partita."}, {427, "Non \xE8 stato possibile caricare il salvataggio."},
    {430, "Caricamento del salvataggio..."}, {431, "Il salvataggio \xE8 stato caricato."},
    {433, "La partita \xE8 stata salvata."}, {434, "Nuovo controllo..."},
    {437, "Eliminazione del salvataggio..."}, {438, "Il salvataggio \xE8 stato eliminato."},
    {439, "Non \xE8 stato possibile eliminare il salvataggio."}, {452, "Controllo del salvataggio..."},
    {472, "Indietro"},
};

// "ca\xED" "das" and "extra\xF1" "as" must stay split, since d and a would be taken into the
// escape; "Campe\xF3n" and "Atr\xE1s" are whole because n and s are no hex digits. Joining two
// pieces to tidy a line is therefore only possible after looking at the letter where they meet.
const std::map<int, const char*> Spanish = {
    {9, "Continuar sin guardar"}, {10, "Borrar la partida guardada"},
    {119, "Carrera"}, {120, "Bloqueado"}, {121, "Tiempos a batir"}, {122, "Tu tiempo"},
    {123, "Bronce"}, {124, "Plata"}, {125, "Oro"}, {126, "Bloqueado"}, {127, "Nivel"}, {128, "Info"},
    {129, "Aceptar: jugar"},
    {130, "Capritos: un puerto tranquilo de rampas y ra\xED" "les sobre un mar en calma."},
    {131, "Jade: caminos polvorientos en la roca verde, con largas ca\xED" "das."},
    {132, "Iridium: metal ardiente entre las prensas. Cuidado con los huecos."},
    {133, "Ecos: recorridos muy altos, donde un mal salto acaba en el vac\xED" "o."},
    {134, "Ecos: senderos h\xFA" "medos de la selva, resbaladizos tras la lluvia."},
    {135, "Hell: puentes estrechos sobre roca ardiente. Solo para valientes."},
    {136, "Heaven: recorridos entre las nubes, cada puerta es un salto al vac\xED" "o."},
    {137, "Mystic: un viejo templo de luces extra\xF1" "as, la prueba final."},
    {139, "Carrera"}, {140, "Nuevo tema abierto"}, {141, "Tema completado"}, {143, "Nivel"},
    {144, "Teclado num. +: ajustes"},
    {150, "Arcade"}, {325, "Pulsa aceptar para continuar"},
    {338, "Todos los premios ganados"}, {348, "Campe\xF3n"}, {351, "Premio %s"}, {352, "Premio"},
    {419, "Guardar partida"}, {420, "Pulsa aceptar para continuar"}, {422, "Partida guardada"},
    {425, "No se pudo guardar la partida."}, {427, "No se pudo cargar la partida guardada."},
    {430, "Cargando la partida guardada..."}, {431, "La partida guardada se ha cargado."},
    {433, "La partida se ha guardado."}, {434, "Comprobando de nuevo..."},
    {437, "Borrando la partida guardada..."}, {438, "La partida guardada se ha borrado."},
    {439, "No se pudo borrar la partida guardada."}, {452, "Comprobando la partida guardada..."},
    {472, "Atr\xE1s"},
};

} // namespace

// Returns a reference to one of the file's own tables, so nothing is copied and the caller owns
// nothing; the map and the literals it points to last until the program ends. The maps are filled
// during start-up, so another file's global initialiser must not call this: the order between
// files is not fixed. As the result is const, read it by iterating or with find, since operator[]
// does not compile on it.
const std::map<int, const char*>& CareerTexts(const std::string& language)
{
    // The name is matched exactly, case included: "French" selects this table, but "french" or
    // "fr" passes all four tests and ends with English. A new language needs both its table above
    // and a test here.
    if (language == "French") return French;
    if (language == "German") return German;
    if (language == "Italian") return Italian;
    if (language == "Spanish") return Spanish;
    // "English" has no test of its own and arrives here together with an empty or unknown name. A
    // misspelt language thus gives readable English texts and no error, so a wrong name shows up
    // only in the written table.
    return English;
}

} // namespace content
