# The acceptance game's host script (1024x768 points): one line drawn by a
# finger from West through Middle to East (the acceptance map's stations at
# their screen points: the map's origin at the screen's centre, y up, zoom
# 1), the game sent to the background and back at refresh 600 (it saves),
# and the quit after the game over (the outpost's overflow runs out near
# refresh 3220).
200 touch 1 began 272 444
201 touch 1 moved 296 432
202 touch 1 moved 320 420
203 touch 1 moved 344 408
204 touch 1 moved 368 396
205 touch 1 moved 392 384
206 touch 1 moved 416 372
207 touch 1 moved 440 360
208 touch 1 moved 464 348
209 touch 1 moved 488 336
210 touch 1 moved 512 324
211 touch 1 moved 536 336
212 touch 1 moved 560 348
213 touch 1 moved 584 360
214 touch 1 moved 608 372
215 touch 1 moved 632 384
216 touch 1 moved 656 396
217 touch 1 moved 680 408
218 touch 1 moved 704 420
219 touch 1 moved 728 432
220 touch 1 moved 752 444
222 touch 1 ended 752 444
600 background
600 foreground
3300 quit
