; unpack_zx0_fast: unpacks a ZX0 stream (the payload of a block converted
; with compresszx0) to any address, like unpack_zx0 but faster and larger:
; 200 bytes, about 36.7 T-states per unpacked byte on the benchmark's title
; screens (from 28.0 on a play screen to 48.5 on a board of small tiles).
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's last byte
;      DE = the byte after the last one written
;      A, BC, the flags and the other register set (AF', BC', DE', HL')
;      changed; IX and IY kept; 4 bytes of stack used. A program that
;      returns to BASIC must save HL' around the call.
;
; The stream's format and the bit byte in A are as in unpack_zx0.asm (read
; its head first). The work is split between the two register sets:
; - the main set keeps HL on the stream; it is switched in only to read a
;   stream byte (a bit byte in zf_fill, an offset's low byte, a single
;   literal) and to copy a literal run of 2 bytes or more, with DE and its
;   length brought over;
; - the other set, in use the rest of the time, has DE on the destination,
;   HL on the source of a copy from the last offset (DE plus the last offset,
;   negated, which every LDI and LDIR keeps as it moves both) and BC for the
;   numbers. So a copy from the last offset is a bare LDIR, and a new offset
;   only needs its sum with DE; the last offset itself is kept nowhere.
; A byte read in the main set crosses to the other in A, the bit byte
; waiting in A' meanwhile (a new offset's low byte, a single literal). F'
; always has its carry set when a new offset starts: the sum that makes a
; new copy's source sets it (the source is never below address 0) just
; before the bit byte comes back, so the offset's top bit needs no SCF.
; What else makes it fast:
; - bit 0 of a new offset's low byte, the first bit of the length less 1,
;   is tested as the byte is shifted, before the copy starts: a length of 2
;   (the most common) moves its two bytes with LDIs and needs no gamma code;
;   a longer one moves its first byte with an LDI, which leaves the length
;   less 1 as the number of bytes still to copy: its next bit is read in
;   line and the rest is read and copied by the code of a copy from the
;   last offset (zf_stop), which it falls into while that copy jumps;
; - a new offset whose high part is 1 (offsets up to 128, the most common)
;   is made without the gamma code; a larger high part is read straight into
;   H by a loop of its own;
; - zf_more reads the rest of a gamma code with its first two steps
;   written out and shifting C alone, then loops with BC for longer ones;
; - zf_fill is written out where a new offset's first bit needs it;
; - a copy of 8 bytes or more (16 or more after a new offset's first byte,
;   most of a screen's bytes) moves with LDIs eight in a row, 17.25
;   T-states a byte rather than LDIR's 21: zf_long, the only way to such a
;   length, returns with the carry clear to say so. The copy first moves
;   the length's bits 0 and 1 worth of bytes, then enters the loop in its
;   middle when bit 2 is set, so that the loop's count is a multiple of 8
;   and JP PE (BC not yet 0) ends it;
; - the end of the stream leaves through the tail of a literal run (zf_end),
;   which returns when Z is set.

unpack_zx0_fast:
        push de                 ; DE to the other set, which stays in use
        exx
        pop de
        ld h,d                  ; the last offset starts at 1: the source
        ld l,e                  ; of a copy from it is DE - 1
        dec hl
        scf                     ; F' keeps its carry set (see zf_new)
        ex af,af'
        ld a,80h                ; no bits: the first one loads a bit byte
zf_literals:
        add a,a                 ; the run's length: a 1, a single byte
        call z,zf_fill          ; (A empty: a new bit byte)
        jr nc,zf_run            ; a 0: 2 bytes or more
        ex af,af'               ; the byte crosses in A, the bit byte
        exx                     ; waiting in A'
        ld a,(hl)
        inc hl
        exx
        ld (de),a
        inc de
        inc hl                  ; the source moves with DE
        ex af,af'
zf_literal:
        add a,a                 ; the indicator: 0 a copy from the last
        jr c,zf_new             ; offset, 1 a new offset
        ld bc,1                 ; the copy's length: 1 if a 1 follows
        jr zf_stop              ; (read and copied below)
zf_ldir:
        ldir                    ; copies, overlapping what it writes
zf_copied:
        add a,a                 ; the indicator: 0 a literal run,
        jr nc,zf_literals       ; 1 a new offset
zf_new:
        add a,a                 ; the high part's first 0 or 1
        jr nz,zf_newbit
        exx                     ; (A empty: zf_fill written out, this
        ld a,(hl)               ; being its busiest call)
        inc hl
        exx
        rla
zf_newbit:
        jr nc,zf_far            ; a 0: the high part is 2 or more
        ex af,af'               ; high part 1: the offset, negated, is FFh
        ld h,0FFh               ; times 256 plus 80h (the carry from F', set,
zf_low:                         ; shifted in at the top) plus half the low byte
        exx                     ; the low byte, in A while the bit byte
        ld a,(hl)               ; waits in A'
        inc hl
        exx
        rra                     ; bit 0 to the carry: the first bit of the
        ld l,a                  ; length less 1
        jr c,zf_two             ; a 1: the length is 2
        add hl,de               ; the source: DE plus the offset, which sets
        ldi                     ; the carry (never below address 0)
        ex af,af'               ; the bit byte back, F' with that carry
        ld bc,1                 ; the length less 1, from its second bit,
        add a,a                 ; is the number of bytes left: the rest is
        rl c                    ; read and copied as for a copy from the
zf_stop:                        ; last offset
        add a,a                 ; (a 0 or 1 that ends a length or not)
        call z,zf_fill
        call nc,zf_more         ; a 0: the rest of the length
        jr c,zf_ldir            ; (carry clear: 8 bytes or more, below)
; A copy of BC bytes (8 or more) from HL, as LDIR.
zf_bulk:
        bit 0,c                 ; an odd count: one byte first
        jr z,zf_bulk2
        ldi
zf_bulk2:
        bit 1,c                 ; then two, leaving a multiple of 4
        jr z,zf_bulk4
        ldi
        ldi
zf_bulk4:
        bit 2,c                 ; 4 more than a multiple of 8: the loop's
        jr nz,zf_loop4          ; second half first
zf_loop:
        ldi
        ldi
        ldi
        ldi
zf_loop4:
        ldi
        ldi
        ldi
        ldi
        jp pe,zf_loop           ; until BC is 0
        jr zf_copied

zf_two:
        add hl,de               ; a copy of 2 bytes
        ldi
        ldi
        ex af,af'               ; (F' with the carry set, as above)
        jr zf_copied
zf_run:
        ld bc,1
        call zf_more            ; the rest of the length
        or a                    ; Z clear (A is never empty here)
        add hl,bc               ; the source moves with DE
        push de                 ; the run is copied in the main set, with
        push bc                 ; DE and BC brought over (the main DE is
        exx                     ; free)
        pop bc
        pop de
        ldir
zf_end:
        push de                 ; DE back to the other set; at the end
        exx                     ; (Z set) to the main set, where HL is
        pop de                  ; after the stream
        ret z
        jr zf_literal
zf_far:
        ld h,0FEh               ; not 1: shifting in the high part's inverted
zf_farbit:                      ; data bits makes H its complement
        add a,a
        rl h
        add a,a                 ; a 1 ends the code
        call z,zf_fill
        jr nc,zf_farbit
        inc h                   ; H = the high part, negated
        jr z,zf_end             ; 256 (FFh complemented): the end
        ex af,af'               ; 128 times the negated high part, the
        rr h                    ; carry from F' shifted in at the top; its
        jr zf_low               ; bit 0 goes to the carry, for the low byte

; The rest of a gamma code whose last 0-or-1 bit was a 0: BC holds the number
; so far (1, 2 or 3). Returns with the number in BC, and the carry set when the
; code ended within the two steps written out, clear when it went through
; zf_long (a number of 8 or more from 1, 16 or more from 2 or 3).
zf_more:
        add a,a                 ; the number's next bit
        rl c                    ; (C alone for the first two: B stays 0)
        add a,a                 ; a 1 ends the code
        call z,zf_fill
        ret c
        add a,a
        rl c
        add a,a
        call z,zf_fill
        ret c
zf_long:
        add a,a                 ; every further bit, through BC
        rl c
        rl b
        add a,a
        call z,zf_fill
        jr nc,zf_long
        ccf                     ; a long code: the carry clear
        ret

; A is empty: the next byte of the stream is a bit byte. Its bit 7 goes to
; the carry, the 1 shifted out of A below the other seven.
zf_fill:
        exx
        ld a,(hl)
        inc hl
        exx
        rla
        ret
