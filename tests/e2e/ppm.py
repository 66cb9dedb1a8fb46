"""Pictures the end-to-end tests compare: screenshots and the simulated machine's renderings."""


class Picture:
    """An RGB picture from an 8-bit binary PPM (QEMU's screendump, ImageMagick's ppm:-)."""

    def __init__(self, ppm):
        fields, pos = [], 0
        while len(fields) < 4:  # magic, width, height, maximum
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:pos + 1 + 3 * self.width * self.height]

    def getpixel(self, xy):
        i = 3 * (xy[1] * self.width + xy[0])
        return self.data[i:i + 3]

    def crop(self, box):
        x0, y0, x1, y1 = box
        return b"".join(self.data[3 * (y * self.width + x0):3 * (y * self.width + x1)] for y in range(y0, y1))


# The game pointer's drawn cells: "#" outline, "." fill, blank not drawn (tip at the top-left).
ARROW = [
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ",
    "#....#      ", "#.....#     ", "#......#    ", "#.......#   ", "#........#  ",
    "#.........# ", "#......#####", "#...#..#    ", "#..##..#    ", "#.#  #..#   ",
    "##   #..#   ", "#     #..#  ", "      #..#  ", "       #..# ", "       #..# ",
    "        ##  ",
]
