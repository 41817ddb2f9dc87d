-- Mandelbrot set on a 200 x 200 grid, 50 iterations: counts the points inside.

local function mandelbrot(size)
  local inside = 0
  for y = 0, size - 1 do
    local ci = 2.0 * y / size - 1.0
    for x = 0, size - 1 do
      local cr = 2.0 * x / size - 1.5
      local zr, zi, tr, ti = 0.0, 0.0, 0.0, 0.0
      local i = 0
      while i < 50 and tr + ti <= 4.0 do
        zi = 2.0 * zr * zi + ci
        zr = tr - ti + cr
        tr = zr * zr
        ti = zi * zi
        i = i + 1
      end
      if tr + ti <= 4.0 then
        inside = inside + 1
      end
    end
  end
  return inside
end

print(string.format("%d", mandelbrot(200)))
