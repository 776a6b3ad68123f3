#pragma once

// Historical tunings: the offset of a note in semitones, added to the note
// number before it becomes a frequency. Temperament numbers follow the
// TEMPERAMENT choices: 0 "Equal 12-TET", 1 "J Inton", 2 "Werck III",
// 3 "Pythagorean", 4 "1/4 Meantone", 5 "Carlos Alpha"; any other gives 0.
float temperamentOffset (int note, int temperament) noexcept;
