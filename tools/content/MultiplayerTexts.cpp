// The texts of the multiplayer and time-attack screens and of the ball
// game, in the five language tables.
#include "Content.h"

#include <cstring>
#include <map>

namespace content {
namespace {

using TEXTS = std::map<int, const char*>;

// Keys are indices into the caller's text list, and the four translations use the same set of ids.
// A map keeps the first of two entries with the same key, so a repeated id would silently lose its
// later text.
const TEXTS English = {
    {25, "Ball Game"}, {27, "Battle"}, {42, "Time Attack"},
    {76, "Player 1 name"}, {77, "Player 2 name"}, {78, "Player 3 name"}, {79, "Player 4 name"},
    {88, "Single match"}, {89, "Single match"}, {90, "Tournament"}, {91, "Weapons"}, {92, "Arena"},
    {93, "Minutes"}, {94, "Goals to win"}, {95, "No limit"}, {96, "Matches"}, {97, "On"}, {98, "Off"},
    {100, "Random"}, {101, "In order"}, {102, "Start"}, {105, "Points to win"},
    {107, "Time limit"}, {108, "Points limit"}, {110, "Players"}, {118, "Results"},
    {249, "Arena"},
    {448, "Fire: use your weapon. Ball Game: hold Charge and let go to throw into your ring."},
    {453, "Play again?"},
};

// Accented letters are written as single-byte hex escapes, such as \xE8 for è. An escape takes in
// every hex digit after it, so the French "l\xE2" "che" is split in two: unsplit, the c would be
// read as part of the number.
const struct {
    // Compared byte for byte with the caller's language, so spelling and capitals must match
    // exactly.
    const char* language;
    // A whole table stands in for the English one. An id left out here would keep whatever the
    // caller's list already holds, not fall back to English.
    TEXTS texts;
} Translations[] = {
    {"French",
     {{25, "Balle"}, {27, "Bataille"}, {42, "Contre la montre"},
      {76, "Nom joueur 1"}, {77, "Nom joueur 2"}, {78, "Nom joueur 3"}, {79, "Nom joueur 4"},
      {88, "Match simple"}, {89, "Match simple"}, {90, "Tournoi"}, {91, "Armes"}, {92, "Ar\xE8ne"},
      {93, "Minutes"}, {94, "Buts pour gagner"}, {95, "Sans limite"}, {96, "Matchs"}, {97, "Oui"}, {98, "Non"},
      {100, "Au hasard"}, {101, "Dans l'ordre"}, {102, "D\xE9part"}, {105, "Points pour gagner"},
      {107, "Temps limite"}, {108, "Limite de points"}, {110, "Joueurs"}, {118, "R\xE9sultats"},
      {249, "Ar\xE8ne"},
      {448, "Tir : utilise ton arme. Balle : maintiens Charger et l\xE2" "che pour lancer dans ton anneau."},
      {453, "Rejouer ?"}}},
    {"German",
     {{25, "Ballspiel"}, {27, "Kampf"}, {42, "Zeitrennen"},
      {76, "Name Spieler 1"}, {77, "Name Spieler 2"}, {78, "Name Spieler 3"}, {79, "Name Spieler 4"},
      {88, "Einzelspiel"}, {89, "Einzelspiel"}, {90, "Turnier"}, {91, "Waffen"}, {92, "Arena"},
      {93, "Minuten"}, {94, "Tore zum Sieg"}, {95, "Ohne Limit"}, {96, "Spiele"}, {97, "An"}, {98, "Aus"},
      {100, "Zuf\xE4llig"}, {101, "Der Reihe nach"}, {102, "Start"}, {105, "Zielpunkte"},
      {107, "Zeitlimit"}, {108, "Punktlimit"}, {110, "Spieler"}, {118, "Ergebnisse"},
      {249, "Arena"},
      {448, "Feuer: Waffe einsetzen. Ballspiel: Aufladen halten und loslassen, um in deinen Ring zu werfen."},
      {453, "Noch einmal?"}}},
    {"Italian",
     {{25, "Palla"}, {27, "Battaglia"}, {42, "Contro il tempo"},
      {76, "Nome giocatore 1"}, {77, "Nome giocatore 2"}, {78, "Nome giocatore 3"}, {79, "Nome giocatore 4"},
      {88, "Partita singola"}, {89, "Partita singola"}, {90, "Torneo"}, {91, "Armi"}, {92, "Arena"},
      {93, "Minuti"}, {94, "Gol per vincere"}, {95, "Senza limite"}, {96, "Partite"}, {97, "S\xEC"}, {98, "No"},
      {100, "A caso"}, {101, "In ordine"}, {102, "Via"}, {105, "Punti per vincere"},
      {107, "Limite di tempo"}, {108, "Limite di punti"}, {110, "Giocatori"}, {118, "Risultati"},
      {249, "Arena"},
      {448, "Fuoco: usa la tua arma. Palla: tieni premuto Carica e rilascia per tirare nel tuo anello."},
      {453, "Giocare ancora?"}}},
    {"Spanish",
     {{25, "Pelota"}, {27, "Batalla"}, {42, "Contrarreloj"},
      {76, "Nombre jugador 1"}, {77, "Nombre jugador 2"}, {78, "Nombre jugador 3"}, {79, "Nombre jugador 4"},
      {88, "Partido suelto"}, {89, "Partido suelto"}, {90, "Torneo"}, {91, "Armas"}, {92, "Arena"},
      {93, "Minutos"}, {94, "Goles para ganar"}, {95, "Sin l\xEDmite"}, {96, "Partidos"}, {97, "S\xED"}, {98, "No"},
      {100, "Al azar"}, {101, "En orden"}, {102, "Salida"}, {105, "Puntos meta"},
      {107, "L\xEDmite de tiempo"}, {108, "L\xEDmite de puntos"}, {110, "Jugadores"}, {118, "Resultados"},
      {249, "Arena"},
      {448, "Disparo: usa tu arma. Pelota: mant\xE9n Cargar y suelta para lanzar por tu anillo."},
      {453, "\xBFJugar otra vez?"}}},
};

} // namespace

// Picks one table by language name, then overwrites the matching slots of texts and leaves the
// others as they were. The language must be a valid string, since it goes straight to strcmp.
void AddMultiplayerTexts(std::vector<std::string>& texts, const char* language)
{
    // English has no entry in Translations, so "English" and any unknown name both end up here.
    const TEXTS* chosen = &English;
    // The loop must bind by reference: chosen keeps a pointer into the entry, which would dangle
    // if t were a copy.
    for (const auto& t : Translations)
        if (std::strcmp(t.language, language) == 0) chosen = &t.texts;
    // The list is never grown, and ids beyond its end are skipped: with 449 slots, 448 is written
    // and 453 dropped. Each assignment copies the characters into the caller's string.
    for (const auto& [id, text] : *chosen)
        if (id >= 0 && size_t(id) < texts.size()) texts[size_t(id)] = text;
}

} // namespace content
